#ifndef KELDA_RULES_CONDITION_NEEDS_H_
#define KELDA_RULES_CONDITION_NEEDS_H_

#include <string>
#include <vector>

#include "refdata/rule_tables.h"

namespace kelda {

// One thing an episode may have. Meaning of each kind, for `field` and
// `list`:
enum class NeedKind {
  kListCode,     // some value of lists[field] is a key of `list`
  kValueCode,    // values lacks `field`, or its value is a key of `list`
  kListPresent,  // lists has `field`
  kListAbsent,   // lists lacks `field`
  kTrigger,      // lists has `field`, and "GateTriggerField" is absent or equals `field`
};

struct Need {
  NeedKind kind;
  std::string field;
  const CodeList* list = nullptr;  // kListCode, kValueCode
};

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

#endif  // KELDA_RULES_CONDITION_NEEDS_H_
