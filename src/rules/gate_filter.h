#ifndef KELDA_RULES_GATE_FILTER_H_
#define KELDA_RULES_GATE_FILTER_H_

#include <string>

#include "refdata/rule_tables.h"

namespace kelda {

// What an episode must have for a gate to hold or to leave any trace.
//
// Unless the need is met, evaluating the gate (CodeToGroupLookup::Evaluate)
// returns false without attaching an error, without taking a field and
// without throwing, so a rule none of whose gates can meet its need can be
// passed over as if it had been matched in vain.
enum class GateNeed {
  kNothing,      // no claim: the gate must be evaluated
  kImpossible,   // never holds, never leaves a trace
  kListCode,     // some value of lists[field] (or of lists[field + "Old"]) is a key of `list`
  kValueCode,    // values lacks `field`, or its value is a key of `list`
  kListPresent,  // lists has `field`
  kTrigger,      // lists has `field`, and "GateTriggerField" is absent or equals `field`
};

struct GateFilter {
  GateNeed need = GateNeed::kNothing;
  std::string field;
  bool orOldField = false;  // kListCode: lists[field + "Old"] counts too
  const CodeList* list = nullptr;
};

// The filter of a gate, from its leading conditions: the first condition
// with a need decides, provided every condition before it is free of side
// effects (so that reaching or not reaching it changes nothing).
GateFilter FilterOfGate(const ConditionList* gate);

}  // namespace kelda

#endif  // KELDA_RULES_GATE_FILTER_H_
