#ifndef KELDA_TOOLS_KELDA_DATA_DATA_CROSS_CHECKS_H_
#define KELDA_TOOLS_KELDA_DATA_DATA_CROSS_CHECKS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "refdata/reference_data.h"

namespace kelda_tool {

// Checks across the tables of a loaded release, for what loads without a
// word but groups wrongly: each finds what the plug-in silently reads as
// "nothing". Results are sorted, so reports do not depend on hash order.

// A rank cell of Lists.csv.enc that holds something other than a signed
// 32-bit integer; the plug-in reads it as -1 (an empty cell is -1 by design).
struct BadRank {
  uint32_t line = 0;
  std::string list;
  std::string code;
  std::string cell;
};
// Reads the code-list file at `path` as its loader does, to its first row
// that breaks the row rule.
std::vector<BadRank> FindBadRanks(const std::string& path, const std::string& key);

// Service lines that the modes' rule sets can produce but that the
// mapping tables do not know: no NPoC is reported for them, or their
// internal code is reported as it is.
struct ServiceLineGaps {
  std::vector<std::string> withoutNpoc;
  std::vector<std::string> withoutOutputCode;
};
ServiceLineGaps FindServiceLineGaps(const kelda::ReferenceData& data);

// Lists that nothing reads: code lists that no rule condition names and no
// mode looks up, validation lists that no field is checked against.
struct UnusedLists {
  std::vector<std::string> codeLists;
  std::vector<std::string> validationLists;
};
UnusedLists FindUnusedLists(const kelda::ReferenceData& data);

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_DATA_DATA_CROSS_CHECKS_H_
