/*
 * Walks the rule set once, giving each rule's key to the trace, if there is one, before matching
 * it.
 */
#include "matching/reference/every_rule_matching.h"

#include "model/field_names.h"
#include "rules/evaluation_trace.h"

namespace kelda {

void AppendMatchesOfEveryRule(const CodeToGroupLookup& lookup, const RuleSet& ruleSet,
                              FieldRecord& episode, EvaluationContext& context) {
  EvaluationTrace* const trace = TraceOf(context);
  for (const auto& keyed : ruleSet) {
    if (trace != nullptr) trace->OnRule(keyed.first);
    const RuleMatch match = lookup.Match(episode, keyed.second, context);
    // Appended before the next rule is tried, so a later condition on "ServiceLine" sees this
    // code.
    if (match.matched()) episode.AppendToList(FieldId::kServiceLine, match.output->code);
  }
}

}  // namespace kelda
