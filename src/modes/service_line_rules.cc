#include "modes/service_line_rules.h"

#include "model/field_names.h"
#include "rules/evaluation_trace.h"

namespace kelda {

bool ServiceLineRules::Prepare(const ReferenceData& data, const CodeToGroupLookup& lookup,
                               const std::string& modeKey) {
  Reset();
  auto mode = data.ruleSets.find(modeKey);
  if (mode == data.ruleSets.end()) return false;
  auto set = mode->second.find("Default");
  if (set == mode->second.end()) return false;
  lookup_ = &lookup;
  ruleSet_ = &set->second;
  matcher_.Prepare(*ruleSet_, lookup);
  return true;
}

void ServiceLineRules::Reset() {
  lookup_ = nullptr;
  ruleSet_ = nullptr;
  matcher_.Reset();
}

bool ServiceLineRules::Assign(FieldRecord& episode, EvaluationContext& context) const {
  if (lookup_ == nullptr || ruleSet_ == nullptr) return false;
  // The list is taken only when a rule matched: conditions may read
  // "ServiceLine", and an absent list is not the same as an empty one there.
  if (EvaluationTrace* trace = TraceOf(context)) {
    trace->MatchRuleSet(*lookup_, *ruleSet_, episode, context);
  } else {
    matcher_.AppendMatches(episode, context);
  }
  if (context.stopped()) return false;
  return !episode.TakeList(FieldId::kServiceLine).empty();
}

}  // namespace kelda
