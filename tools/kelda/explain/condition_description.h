#ifndef KELDA_TOOLS_KELDA_EXPLAIN_CONDITION_DESCRIPTION_H_
#define KELDA_TOOLS_KELDA_EXPLAIN_CONDITION_DESCRIPTION_H_

#include <string>

#include "model/field_record.h"
#include "refdata/reference_data.h"
#include "refdata/rule_tables.h"

namespace kelda_tool {

// Names the code lists of a release, for texts: a condition holds only a
// pointer to its list.
class ListNames {
 public:
  explicit ListNames(const kelda::ReferenceData& data) : data_(data) {}
  // "CARD_A (3 codes)", or "no list" for null.
  std::string Describe(const kelda::CodeList* list) const;
  std::string NameOf(const kelda::CodeList* list) const;

 private:
  const kelda::ReferenceData& data_;
};

// What a condition tests, as the loader understood it: "DataItemInList
// Diagnosis in list CARD_A (3 codes), window 1-1".
std::string DescribeCondition(const kelda::RuleCondition& condition, const ListNames& names);

// What the condition saw in `episode` once evaluated, given the verdict the
// evaluation reached: for a condition that held, the value that made it
// hold (the code and its position in a window); for one that did not, the
// values it looked at. Only describes; the verdict is the evaluation's.
std::string DescribeSeen(const kelda::RuleCondition& condition, const kelda::FieldRecord& episode,
                         bool held);

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_EXPLAIN_CONDITION_DESCRIPTION_H_
