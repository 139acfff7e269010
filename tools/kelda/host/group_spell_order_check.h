#ifndef KELDA_TOOLS_KELDA_HOST_GROUP_SPELL_ORDER_CHECK_H_
#define KELDA_TOOLS_KELDA_HOST_GROUP_SPELL_ORDER_CHECK_H_

#include <cstdint>
#include <string>
#include <vector>

#include "group_input_plan.h"
#include "group_input_problem.h"

namespace kelda_tool {

struct SpellOrderCheck {
  // One per SpellId that comes back after its spell ended, at the row
  // where it comes back.
  std::vector<InputProblem> problems;
  // Further ones past those listed.
  std::uint64_t more = 0;
  // Possible further ones, past those the check could follow.
  std::uint64_t unconfirmed = 0;
  // More possible returns than could be followed, none of them true: the
  // run should look for returns while reading.
  bool incomplete = false;
};

// Reads the CSV inputs `paths` (regular files, which can be read twice)
// once before anything is grouped, keeping only compact fingerprints of the
// ended spells, and reports each SpellId that comes back after its spell
// ended. A second reading, only when the first found possible returns,
// confirms each by the SpellIds themselves, since the fingerprints may
// mislead.
// `filterBits`: the size of the filter, 0 for about one bit per byte of
// input (at most 16 MiB).
SpellOrderCheck CheckSpellOrder(const std::vector<std::string>& paths, const InputPlan& plan,
                                std::uint64_t filterBits = 0);

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_HOST_GROUP_SPELL_ORDER_CHECK_H_
