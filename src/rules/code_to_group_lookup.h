#ifndef KELDA_RULES_CODE_TO_GROUP_LOOKUP_H_
#define KELDA_RULES_CODE_TO_GROUP_LOOKUP_H_

#include <string>
#include <string_view>
#include <vector>

#include "model/field_record.h"
#include "refdata/reference_data.h"
#include "refdata/rule_tables.h"
#include "rules/evaluation_context.h"

namespace kelda {

// The first entry of a rule whose gate held, with its first output whose
// conditions held; both null when nothing matched.
struct RuleMatch {
  const TriggerEntry* entry = nullptr;
  const RuleOutput* output = nullptr;
  bool matched() const { return output != nullptr; }
};

// Evaluates rule conditions against one episode.
//
// Prepare once after the reference data loaded; afterwards the object is
// read-only and Evaluate/Match may run on many threads at once, each on its
// own episode. Code lists stay owned by the ReferenceData, which must outlive
// every evaluation and must not be reloaded while one runs.
//
// Side effects on the episode, the only ones:
//  - a free-text error for a missing single field ("DataItemInList",
//    "AllDataItemInList" on a single field) or a missing "DGVP" ("DGVPInList",
//    also "NestedDGVPInList" when "DGVP" or "Procedure" is missing), attached
//    again by every evaluation that meets the gap;
//  - "GateTriggerField" and "GateTriggerPos" taken (created as "") by
//    "RelDataItemInList" and "NextDataItemInList" once the data item is a
//    list field the episode has, the position only when the field matched.
// When "GateTriggerPos" is not a 32-bit integer, evaluation stops: the
// context keeps the reason and every later evaluation with that context is
// false without side effects (EvaluationContext); grouping of the spell must
// then end.
//
// Every condition type except "True" needs its `list`: with a null list the
// condition does not hold and has no side effect at all.
class CodeToGroupLookup {
 public:
  // Fetches the related code lists "Approach" and "Site", in that order;
  // false when either is absent. Clears what an earlier Prepare fetched.
  bool Prepare(const ReferenceData& data);
  void Reset();

  // True when every condition holds, checked in order up to the first that
  // does not; false for a null list, true for an empty one, false once
  // `context` has stopped.
  bool Evaluate(FieldRecord& episode, const ConditionList* conditions,
                EvaluationContext& context) const;

  // The first entry of `rule` whose gate holds and that has an output whose
  // conditions hold, with that output. Gates and outputs are evaluated
  // afresh each time, side effects included.
  RuleMatch Match(FieldRecord& episode, const Rule& rule, EvaluationContext& context) const;

 private:
  bool Holds(FieldRecord& episode, const RuleCondition& condition,
             EvaluationContext& context) const;

  // A non-empty code of "Approach" or "Site".
  bool IsRelatedCode(std::string_view code) const;

  // Single-value and window conditions (list_conditions.cc).
  bool DataItemInList(FieldRecord& episode, const RuleCondition& condition) const;
  bool DGVPInList(FieldRecord& episode, const RuleCondition& condition) const;
  bool SumListValues(const FieldRecord& episode, const RuleCondition& condition) const;
  bool SumDistinctValues(const FieldRecord& episode, const RuleCondition& condition) const;
  bool AllDataItemInList(FieldRecord& episode, const RuleCondition& condition) const;

  // Values after the trigger position (trigger_conditions.cc); they may
  // stop the evaluation.
  bool RelDataItemInList(FieldRecord& episode, const RuleCondition& condition,
                         EvaluationContext& context) const;
  bool NextDataItemInList(FieldRecord& episode, const RuleCondition& condition,
                          EvaluationContext& context) const;

  // Groups of a leading code and related codes (nested_conditions.cc).
  bool NestedDataItemInList(const FieldRecord& episode, const RuleCondition& condition) const;
  bool NestedDGVPInList(FieldRecord& episode, const RuleCondition& condition) const;

  std::vector<const CodeList*> relatedCodeLists;  // borrowed from ReferenceData::codeLists
};

}  // namespace kelda

#endif  // KELDA_RULES_CODE_TO_GROUP_LOOKUP_H_
