#ifndef KELDA_TOOLS_KELDA_DATA_DATA_RELEASE_DIFF_H_
#define KELDA_TOOLS_KELDA_DATA_DATA_RELEASE_DIFF_H_

#include <cstddef>
#include <string>

#include "refdata/reference_data.h"

namespace kelda_tool {

// What changed between two loaded releases, table by table: validation
// lists and their codes, code lists with codes and ranks, rules, rule-set
// keys, and the two service-line mappings; added, removed, changed. The
// text is sorted by name, so it does not depend on hash order.
struct ReleaseDiff {
  std::string text;
  std::size_t differences = 0;  // one per code, rank, rule, key or mapping
};

// `all`: every code of a list that changed, not the first five.
ReleaseDiff DiffReleases(const kelda::ReferenceData& before, const kelda::ReferenceData& after,
                         bool all);

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_DATA_DATA_RELEASE_DIFF_H_
