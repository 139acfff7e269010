#ifndef KELDA_REFDATA_RULE_TABLES_H_
#define KELDA_REFDATA_RULE_TABLES_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <boost/unordered_map.hpp>

#include "refdata/flat_code_table.h"

namespace kelda {

// A named set of valid codes (ValidationLists file).
using ValidationList = FlatCodeSet;

// A named list of codes with their rank, -1 where the file gives none
// (Lists file). The entries of one list may move as it grows; the lists
// themselves are values of a node-based table (ReferenceData::codeLists), so
// rule conditions and the modes keep plain pointers to lists. Loaded lists
// borrow their codes from ReferenceData::codeDictionary and their memory
// from ReferenceData::codeListMemory; a copy owns its codes and memory.
using CodeList = FlatCodeMap;

enum class ConditionType : int32_t {
  DataItemInList = 0,
  NestedDataItemInList = 1,
  DGVPInList = 2,
  NestedDGVPInList = 3,
  True = 4,
  SumListValues = 5,
  SumDistinctValues = 6,
  RelDataItemInList = 7,
  AllDataItemInList = 8,
  NextDataItemInList = 9,
};
inline constexpr int32_t kConditionTypeCount = 10;

// One condition of a rule. `list` is borrowed from ReferenceData::codeLists
// and may be null when the rule file named none.
struct RuleCondition {
  ConditionType type = ConditionType::DataItemInList;
  std::string dataItem;
  const CodeList* list = nullptr;
  int32_t firstPosition = 0;
  int32_t lastPosition = 0;
  int16_t threshold = 0;
};

// The conditions of one rule name, in file order; all must hold.
using ConditionList = std::vector<RuleCondition>;

struct RuleOutput {
  std::string code;                           // service line yielded
  std::string label;                          // stored, never read by grouping
  const ConditionList* conditions = nullptr;  // borrowed from ruleDefinitions
};

struct TriggerEntry {
  const ConditionList* gate = nullptr;  // borrowed from ruleDefinitions
  std::vector<RuleOutput> outputs;
};

// The entries of one rule key, tried in order.
using Rule = std::vector<TriggerEntry>;

// Rule keys in ascending byte order (std::string compares as unsigned bytes).
using RuleSet = std::map<std::string, Rule>;

using RuleSetsByName = boost::unordered_map<std::string, RuleSet>;

}  // namespace kelda

#endif  // KELDA_REFDATA_RULE_TABLES_H_
