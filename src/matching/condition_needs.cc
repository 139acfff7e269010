// When a condition is certainly false without side effects, read off the
// evaluation rules of each type (a value "in list" is a key of its list):
//
//  type                      holds or leaves a trace only if       trace
//  True                      - (always holds)                      none
//  any other, null list      never                                 none
//  DataItemInList,           String field: absent or in list       error when absent
//  AllDataItemInList         StringArray: a value in list (All:    none
//                            also a value of the "Old" field)
//                            untyped: never                        none
//  DGVPInList                "DGVP" absent or in list              error when absent
//  SumListValues,            threshold > 0: a value in list with   none
//  SumDistinctValues         a positive rank (else the sum is at
//                            most 0); else the list field present
//  NestedDataItemInList      threshold > 0: a value of rank 1 in   none
//                            list (ranks are counted only inside
//                            a group, which such a value starts);
//                            else the list field present
//  NestedDGVPInList          threshold > 0: "DGVP" absent or of    error when "DGVP" or
//                            rank 1 in list (the chain starts      "Procedure" is absent
//                            there), or "Procedure" absent; else -
//  Rel-, NextDataItemInList  StringArray: field present, and the   takes trigger fields,
//                            trigger field absent, or naming the   may throw
//                            field with the position absent,
//                            unreadable or followed by a value in
//                            list; otherwise: never                none
//
// Windows are ignored: a value anywhere in the field is a weaker need than a
// value inside the window, and a weaker need only costs an evaluation.

#include "matching/condition_needs.h"

#include "model/field_names.h"
#include "model/field_tables.h"

namespace kelda {
namespace {

ConditionNeeds Never() { return ConditionNeeds{false, {}, true}; }
ConditionNeeds Always(bool sideEffectFree) { return ConditionNeeds{true, {}, sideEffectFree}; }
ConditionNeeds Only(std::vector<Need> needs, bool sideEffectFree) {
  return ConditionNeeds{false, std::move(needs), sideEffectFree};
}

ConditionNeeds NeedsOfCondition(const RuleCondition& condition) {
  if (condition.type == ConditionType::True) return Always(true);
  if (condition.list == nullptr) return Never();  // decided before anything is read
  const std::string& item = condition.dataItem;
  const CodeList* list = condition.list;
  const FieldType fieldType = FieldTypeOf(item);
  switch (condition.type) {
    case ConditionType::DataItemInList:
    case ConditionType::AllDataItemInList:
      if (fieldType == FieldType::String) return Only({{NeedKind::kValueCode, item, list}}, false);
      if (fieldType != FieldType::StringArray) return Never();
      if (condition.type == ConditionType::AllDataItemInList) {
        return Only({{NeedKind::kListCode, item, list},
                     {NeedKind::kListCode, item + std::string(field_names::kOldSuffix), list}},
                    true);
      }
      return Only({{NeedKind::kListCode, item, list}}, true);
    case ConditionType::DGVPInList:
      return Only({{NeedKind::kValueCode, std::string(field_names::kDgvp), list}}, false);
    case ConditionType::SumListValues:
    case ConditionType::SumDistinctValues:
    case ConditionType::NestedDataItemInList:
      if (condition.threshold <= 0) return Only({{NeedKind::kListPresent, item, nullptr}}, true);
      return Only({{NeedKind::kListCode, item, list,
                    condition.type == ConditionType::NestedDataItemInList ? RankFilter::kOne
                                                                          : RankFilter::kPositive}},
                  true);
    case ConditionType::NestedDGVPInList:
      if (condition.threshold <= 0) return Always(false);
      return Only({{NeedKind::kValueCode, std::string(field_names::kDgvp), list},
                   {NeedKind::kListAbsent, std::string(field_names::kProcedure), nullptr}},
                  false);
    case ConditionType::RelDataItemInList:
    case ConditionType::NextDataItemInList:
      if (fieldType != FieldType::StringArray) return Never();
      return Only({{NeedKind::kTrigger, item, list}}, false);
    case ConditionType::True:
      break;
  }
  return Always(false);
}

}  // namespace

bool RankPasses(RankFilter filter, int32_t rank) {
  switch (filter) {
    case RankFilter::kAny:
      return true;
    case RankFilter::kPositive:
      return rank > 0;
    case RankFilter::kOne:
      return rank == 1;
  }
  return true;
}

ConditionNeeds NeedsOf(const ConditionList* conditions) {
  if (conditions == nullptr) return Never();
  ConditionNeeds result = Always(true);
  bool decided = false;
  for (const RuleCondition& condition : *conditions) {
    ConditionNeeds own = NeedsOfCondition(condition);
    if (!decided && !own.unconditional) {
      result.unconditional = false;
      result.needs = std::move(own.needs);
      decided = true;
    }
    if (!own.sideEffectFree) {
      result.sideEffectFree = false;
      // Needs after a condition that may leave a trace would not make
      // skipping safe; stop deciding here.
      decided = true;
    }
  }
  return result;
}

}  // namespace kelda
