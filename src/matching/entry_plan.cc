#include "matching/entry_plan.h"

#include <algorithm>
#include <utility>

#include "model/field_names.h"

namespace kelda {
namespace {

bool Unstable(const Need& need) {
  return need.field == field_names::kServiceLine || need.field == field_names::kGateTriggerField ||
         need.field == field_names::kGateTriggerPos;
}

bool AlwaysHoldsWithoutTrace(const ConditionNeeds& needs) {
  return needs.unconditional && needs.sideEffectFree;
}

// The needs of one entry, or unconditional.
ConditionNeeds NeedsOfEntry(const TriggerEntry& entry) {
  ConditionNeeds gate = NeedsOf(entry.gate);
  if (!AlwaysHoldsWithoutTrace(gate)) return gate;
  // The gate holds or fails without a trace: the outputs decide.
  ConditionNeeds outputs;
  for (const RuleOutput& output : entry.outputs) {
    ConditionNeeds own = NeedsOf(output.conditions);
    if (own.unconditional) return own;
    for (Need& need : own.needs) outputs.needs.push_back(std::move(need));
  }
  return outputs;
}

}  // namespace

TrialPlan PlanEntry(const TriggerEntry& entry) {
  ConditionNeeds needs = NeedsOfEntry(entry);
  if (needs.unconditional || std::any_of(needs.needs.begin(), needs.needs.end(), Unstable)) {
    return TrialPlan{Trial::kAlways, {}};
  }
  if (needs.needs.empty()) return TrialPlan{Trial::kNever, {}};
  return TrialPlan{Trial::kIndexed, std::move(needs.needs)};
}

TrialPlan PlanOutput(const RuleOutput& output) {
  ConditionNeeds own = NeedsOf(output.conditions);
  const bool prunable =
      !own.unconditional && std::none_of(own.needs.begin(), own.needs.end(), [](const Need& need) {
        return Unstable(need) || need.kind == NeedKind::kTrigger ||
               need.kind == NeedKind::kValueCode;
      });
  if (!prunable) return TrialPlan{Trial::kAlways, {}};
  if (own.needs.empty()) return TrialPlan{Trial::kNever, {}};
  return TrialPlan{Trial::kIndexed, std::move(own.needs)};
}

}  // namespace kelda
