// Derives, from the evaluation rules of each condition type, when a
// condition is certainly false without side effects:
//
//  type                      needs (else false, silently)          side effects when met
//  True                      - (always holds)                      none
//  any other, null list      impossible                            none
//  DataItemInList / All...   String field: absent or value in list error when absent
//                            StringArray: a value in list (All:    none
//                            also of the "Old" field)
//                            untyped: impossible                   none
//  DGVPInList                "DGVP" absent or in list              error when absent
//  SumListValues, Sum-       threshold > 0: a value in list (the   none
//  Distinct, NestedData...   sum or rank count starts at 0);
//                            else the list field present
//  NestedDGVPInList          no claim                              error
//  Rel-/NextDataItemInList   StringArray: field present and the    takes trigger fields,
//                            trigger field absent or naming it     may throw
//                            otherwise: impossible                 none
//
// Windows are ignored: a value anywhere in the field is a weaker need than a
// value inside the window, and a weaker need only costs an evaluation.

#include "rules/gate_filter.h"

#include "model/field_tables.h"

namespace kelda {
namespace {

struct ConditionFilter {
  GateFilter filter;
  bool sideEffectFree;
};

ConditionFilter FilterOfCondition(const RuleCondition& condition) {
  const std::string& item = condition.dataItem;
  if (condition.type == ConditionType::True)
    return {{GateNeed::kNothing, "", false, nullptr}, true};
  if (condition.list == nullptr) return {{GateNeed::kImpossible, "", false, nullptr}, true};
  const CodeList* list = condition.list;
  const FieldType fieldType = FieldTypeOf(item);
  switch (condition.type) {
    case ConditionType::DataItemInList:
    case ConditionType::AllDataItemInList: {
      const bool orOld = condition.type == ConditionType::AllDataItemInList;
      if (fieldType == FieldType::String) return {{GateNeed::kValueCode, item, false, list}, false};
      if (fieldType == FieldType::StringArray) {
        return {{GateNeed::kListCode, item, orOld, list}, true};
      }
      return {{GateNeed::kImpossible, "", false, nullptr}, true};
    }
    case ConditionType::DGVPInList:
      return {{GateNeed::kValueCode, "DGVP", false, list}, false};
    case ConditionType::SumListValues:
    case ConditionType::SumDistinctValues:
    case ConditionType::NestedDataItemInList:
      if (condition.threshold > 0) return {{GateNeed::kListCode, item, false, list}, true};
      return {{GateNeed::kListPresent, item, false, nullptr}, true};
    case ConditionType::RelDataItemInList:
    case ConditionType::NextDataItemInList:
      if (fieldType == FieldType::StringArray) {
        return {{GateNeed::kTrigger, item, false, nullptr}, false};
      }
      return {{GateNeed::kImpossible, "", false, nullptr}, true};
    case ConditionType::NestedDGVPInList:
    case ConditionType::True:
      break;
  }
  return {{GateNeed::kNothing, "", false, nullptr}, false};
}

}  // namespace

GateFilter FilterOfGate(const ConditionList* gate) {
  if (gate == nullptr) return {GateNeed::kImpossible, "", false, nullptr};
  for (const RuleCondition& condition : *gate) {
    ConditionFilter found = FilterOfCondition(condition);
    if (found.filter.need != GateNeed::kNothing) return found.filter;
    if (!found.sideEffectFree) break;
  }
  return {};
}

}  // namespace kelda
