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

// The plan of an entry whose needs are `needs`.
TrialPlan EntryPlanOf(ConditionNeeds needs) {
  if (needs.unconditional || std::any_of(needs.needs.begin(), needs.needs.end(), Unstable)) {
    return TrialPlan{Trial::kAlways, {}};
  }
  if (needs.needs.empty()) return TrialPlan{Trial::kNever, {}};
  return TrialPlan{Trial::kIndexed, std::move(needs.needs)};
}

// The plan of an output whose own needs are `own`, whatever its gate.
TrialPlan OutputPlanOf(ConditionNeeds own) {
  const bool prunable =
      !own.unconditional && std::none_of(own.needs.begin(), own.needs.end(), [](const Need& need) {
        return Unstable(need) || need.kind == NeedKind::kTrigger ||
               need.kind == NeedKind::kValueCode;
      });
  if (!prunable) return TrialPlan{Trial::kAlways, {}};
  if (own.needs.empty()) return TrialPlan{Trial::kNever, {}};
  return TrialPlan{Trial::kIndexed, std::move(own.needs)};
}

}  // namespace

TrialPlan PlanEntry(const TriggerEntry& entry) { return EntryPlanOf(NeedsOfEntry(entry)); }

TrialPlan PlanOutput(const RuleOutput& output) { return OutputPlanOf(NeedsOf(output.conditions)); }

EntryTrials PlanEntryAndOutputs(const TriggerEntry& entry) {
  EntryTrials trials;
  ConditionNeeds gate = NeedsOf(entry.gate);
  if (!AlwaysHoldsWithoutTrace(gate)) {
    trials.entry = EntryPlanOf(std::move(gate));
    trials.outputs.reserve(entry.outputs.size());
    for (const RuleOutput& output : entry.outputs) trials.outputs.push_back(PlanOutput(output));
    return trials;
  }
  // As NeedsOfEntry: the outputs decide, and one without needs makes the
  // entry unconditional.
  ConditionNeeds outputs;
  trials.outputs.reserve(entry.outputs.size());
  for (const RuleOutput& output : entry.outputs) {
    ConditionNeeds own = NeedsOf(output.conditions);
    if (own.unconditional) {
      outputs.unconditional = true;
    } else if (!outputs.unconditional) {
      outputs.needs.insert(outputs.needs.end(), own.needs.begin(), own.needs.end());
    }
    trials.outputs.push_back(OutputPlanOf(std::move(own)));
  }
  trials.entry = EntryPlanOf(std::move(outputs));
  return trials;
}

}  // namespace kelda
