#ifndef KELDA_MATCHING_REFERENCE_EVERY_RULE_MATCHING_H_
#define KELDA_MATCHING_REFERENCE_EVERY_RULE_MATCHING_H_

#include "model/field_record.h"
#include "refdata/rule_tables.h"
#include "rules/code_to_group_lookup.h"
#include "rules/evaluation_context.h"

namespace kelda {

// The defined meaning of a pass over a rule set, which RuleSetMatcher must
// equal: CodeToGroupLookup::Match on every rule in ascending key order, each
// match's output code appended to "ServiceLine" (created by the first
// match). Slow: every gate of every rule is evaluated. For tests, fuzz
// targets and tools that must see the rules the index skips.
void AppendMatchesOfEveryRule(const CodeToGroupLookup& lookup, const RuleSet& ruleSet,
                              FieldRecord& episode, EvaluationContext& context);

}  // namespace kelda

#endif  // KELDA_MATCHING_REFERENCE_EVERY_RULE_MATCHING_H_
