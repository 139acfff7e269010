#ifndef KELDA_MATCHING_CONDITION_NEEDS_H_
#define KELDA_MATCHING_CONDITION_NEEDS_H_

#include <string>
#include <vector>

#include "refdata/rule_tables.h"

namespace kelda {

// One thing an episode may have. Meaning of each kind, for `field` and
// `list`, where a "listed" code is a key of `list` whose rank passes `ranks`:
enum class NeedKind {
  kListCode,     // some value of the list field is listed
  kValueCode,    // values lacks `field`, or its value is listed
  kListPresent,  // lists has `field`
  kListAbsent,   // lists lacks `field`
  // lists has `field`, and either "GateTriggerField" is absent, or it equals
  // `field` and either "GateTriggerPos" is absent or unreadable or some
  // value of the list field is listed
  kTrigger,
};

enum class RankFilter { kAny, kPositive, kOne };

struct Need {
  NeedKind kind;
  std::string field;
  const CodeList* list = nullptr;  // kListCode, kValueCode, kTrigger
  RankFilter ranks = RankFilter::kAny;
};

bool RankPasses(RankFilter filter, int32_t rank);

// When evaluating a condition list (CodeToGroupLookup::Evaluate) can be
// skipped: unless `unconditional`, an episode that meets none of `needs`
// makes the list false without attaching an error, taking a field or
// throwing. No needs and not unconditional: the list never holds and never
// leaves a trace. `sideEffectFree`: evaluating the list never leaves a
// trace, whatever the episode, whether it holds or not.
struct ConditionNeeds {
  bool unconditional = false;
  std::vector<Need> needs;  // any one suffices
  bool sideEffectFree = false;
};

// Derived from the conditions' evaluation rules: the first condition that
// has needs decides, provided every condition before it is free of side
// effects (reaching it or not then changes nothing).
ConditionNeeds NeedsOf(const ConditionList* conditions);

}  // namespace kelda

#endif  // KELDA_MATCHING_CONDITION_NEEDS_H_
