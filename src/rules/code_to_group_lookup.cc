/*
 * Decides whether an episode meets a rule by walking nested lists: the rule's entries, each
 * entry's gate and outputs, and the conditions inside those. Match passes gates and outputs to
 * Evaluate, which asks Holds about one condition at a time, and Holds picks the test by condition
 * type. The context travels through all of them, so a stop raised in one condition reaches the
 * later evaluations.
 */
#include "rules/code_to_group_lookup.h"

#include "rules/condition_window.h"
#include "rules/evaluation_trace.h"

namespace kelda {

bool CodeToGroupLookup::Prepare(const ReferenceData& data) {
  // Without this, a second Prepare would add to the old pointers, which may dangle after a reload.
  Reset();
  for (const char* name : {"Approach", "Site"}) {
    auto it = data.codeLists.find(name);
    if (it == data.codeLists.end()) return false;
    relatedCodeLists.push_back(&it->second);
  }
  return true;
}

void CodeToGroupLookup::Reset() { relatedCodeLists.clear(); }

// An empty code is refused before the search, so even an empty key in a list cannot match.
bool CodeToGroupLookup::IsRelatedCode(std::string_view code) const {
  if (code.empty()) return false;
  for (const CodeList* list : relatedCodeLists) {
    if (InList(*list, code)) return true;
  }
  return false;
}

bool CodeToGroupLookup::Holds(FieldRecord& episode, const RuleCondition& condition,
                              EvaluationContext& context) const {
  // Must precede the null check, as this type holds without a list.
  if (condition.type == ConditionType::True) return true;
  // Every other type looks codes up; a condition whose rule named no list
  // cannot hold, and it is decided before any field is read or taken.
  if (condition.list == nullptr) return false;
  switch (condition.type) {
    case ConditionType::DataItemInList:
      return DataItemInList(episode, condition);
    case ConditionType::NestedDataItemInList:
      return NestedDataItemInList(episode, condition);
    case ConditionType::DGVPInList:
      return DGVPInList(episode, condition);
    case ConditionType::NestedDGVPInList:
      return NestedDGVPInList(episode, condition);
    case ConditionType::SumListValues:
      return SumListValues(episode, condition);
    case ConditionType::SumDistinctValues:
      return SumDistinctValues(episode, condition);
    case ConditionType::RelDataItemInList:
      return RelDataItemInList(episode, condition, context);
    case ConditionType::AllDataItemInList:
      return AllDataItemInList(episode, condition);
    case ConditionType::NextDataItemInList:
      return NextDataItemInList(episode, condition, context);
    case ConditionType::True:
      break;
  }
  // The loader keeps only the ten known types.
  return false;
}

bool CodeToGroupLookup::Evaluate(FieldRecord& episode, const ConditionList* conditions,
                                 EvaluationContext& context) const {
  // The stop is tested once per list, so a condition that stops the context must itself return
  // false to end the loop below.
  if (conditions == nullptr || context.stopped()) return false;
  EvaluationTrace* const trace = TraceOf(context);
  for (size_t i = 0; i < conditions->size(); ++i) {
    const bool held = Holds(episode, (*conditions)[i], context);
    if (trace != nullptr) trace->OnCondition(episode, *conditions, i, held);
    if (!held) return false;
  }
  return true;
}

// A stop inside one evaluation makes every later one false, so the loops
// end without a match and without touching the episode again.
RuleMatch CodeToGroupLookup::Match(FieldRecord& episode, const Rule& rule,
                                   EvaluationContext& context) const {
  EvaluationTrace* const trace = TraceOf(context);
  for (size_t e = 0; e < rule.size(); ++e) {
    const TriggerEntry& entry = rule[e];
    const bool gateHeld = Evaluate(episode, entry.gate, context);
    if (trace != nullptr) trace->OnGate(e, entry, gateHeld);
    if (!gateHeld) continue;
    // A held gate does not settle the rule: if entry 0 passes its gate but no output holds, entry
    // 1 is still tried.
    for (size_t o = 0; o < entry.outputs.size(); ++o) {
      const RuleOutput& output = entry.outputs[o];
      const bool held = Evaluate(episode, output.conditions, context);
      if (trace != nullptr) trace->OnOutput(o, output, held);
      // Both pointers refer into `rule` and last only while it is unchanged.
      if (held) return RuleMatch{&entry, &output};
    }
  }
  return RuleMatch{};
}

}  // namespace kelda
