#ifndef KELDA_MATCHING_ENTRY_PLAN_H_
#define KELDA_MATCHING_ENTRY_PLAN_H_

#include <vector>

#include "matching/condition_needs.h"
#include "refdata/rule_tables.h"

namespace kelda {

// How the pruned matching tries one entry of a rule set, or one output of
// an entry whose gate held.
enum class Trial {
  kNever,    // can never hold or leave a trace: never tried
  kIndexed,  // tried only for an episode that meets one of the needs
  kAlways,   // tried for every episode
};

struct TrialPlan {
  Trial trial = Trial::kNever;
  std::vector<Need> needs;  // kIndexed: any one suffices
};

// An entry waits on the needs of its gate or, behind a gate that always
// holds without side effects, on those of its outputs. A need on a field
// that matching itself changes ("ServiceLine", the trigger fields) cannot be
// judged at the start of a pass, so such an entry is always tried.
TrialPlan PlanEntry(const TriggerEntry& entry);

// An output waits on its needs, behind any gate, when they are all on list
// fields: skipping an output that is false without a trace changes nothing,
// whatever its gate did, and the list field's codes are looked up once per
// pass for the index instead of once per output tried. A test of a single
// field costs one lookup when tried, less than indexing it for every
// episode, and trigger needs would need judging again during the pass; such
// outputs, and every other, are always tried.
TrialPlan PlanOutput(const RuleOutput& output);

// PlanEntry and PlanOutput for every output of `entry` at once, each
// condition list's needs derived once.
struct EntryTrials {
  TrialPlan entry;
  std::vector<TrialPlan> outputs;  // in the order of entry.outputs
};
EntryTrials PlanEntryAndOutputs(const TriggerEntry& entry);

}  // namespace kelda

#endif  // KELDA_MATCHING_ENTRY_PLAN_H_
