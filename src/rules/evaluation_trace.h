#ifndef KELDA_RULES_EVALUATION_TRACE_H_
#define KELDA_RULES_EVALUATION_TRACE_H_

#include <cstddef>
#include <string>

#include "model/field_record.h"
#include "refdata/rule_tables.h"
#include "rules/evaluation_context.h"

namespace kelda {

class CodeToGroupLookup;

// The steps of a mode, reported after each ran, with the record it changed.
enum class GroupingStep {
  kSpellChecked,             // the spell's own checks (APC)
  kEpisodeChecked,           // one episode's validation; `passed` says whether it may group
  kDgvpDerived,              // "DGVP" from the procedure hierarchy
  kServiceLinesAssigned,     // every rule of the mode's rule set tried
  kEpisodeDominantChosen,    // "DominantServiceLine" of the episode
  kEpisodeNpocSet,           // "DominantNPoC" from the dominant service line
  kEpisodeOutputCodeMapped,  // the dominant service line replaced by its output code
  kSpellDominantChosen,      // the spell's own dominant service line (APC)
  kSpellNpocSet,
  kSpellOutputCodeMapped,
  kServiceLinesFinished,  // the episode's service lines converted and sorted
};

// Receives what grouping does, for a tool that explains one request. Every
// hook is called from the real evaluation, after the fact, with what it
// decided: the trace observes and never decides. Grouping in the plug-in
// passes no trace; with KELDA_TRACE_COMPILED_OUT the hooks vanish from the
// build (TraceOf).
//
// Belongs to one grouping call on one thread; the references given to a hook
// are valid only during the call.
class EvaluationTrace {
 public:
  virtual ~EvaluationTrace() = default;

  // Runs a mode's rule set for a traced episode. A trace must see every rule,
  // also those the index skips, so it walks every rule (the full walk, which
  // the index equals); it must call the rule evaluation, never decide itself.
  virtual void MatchRuleSet(const CodeToGroupLookup& lookup, const RuleSet& ruleSet,
                            FieldRecord& episode, EvaluationContext& context) = 0;

  // A rule key of the full walk is about to be matched.
  virtual void OnRule(const std::string& key) { (void)key; }
  // Entry `index` of the current rule: whether its gate held.
  virtual void OnGate(size_t index, const TriggerEntry& entry, bool held) {
    (void)index, (void)entry, (void)held;
  }
  // Output `index` of the entry whose gate held: whether it held.
  virtual void OnOutput(size_t index, const RuleOutput& output, bool held) {
    (void)index, (void)output, (void)held;
  }
  // Condition `index` of a list, as the episode was right after it was
  // evaluated; the conditions after the first that does not hold are not
  // evaluated and not reported.
  virtual void OnCondition(const FieldRecord& episode, const ConditionList& conditions,
                           size_t index, bool held) {
    (void)episode, (void)conditions, (void)index, (void)held;
  }

  // Episode `index` of the spell is about to be worked on.
  virtual void OnEpisode(size_t index, const FieldRecord& episode) { (void)index, (void)episode; }
  virtual void OnStep(GroupingStep step, const FieldRecord& record, bool passed) {
    (void)step, (void)record, (void)passed;
  }
};

#if defined(KELDA_TRACE_COMPILED_OUT)
inline constexpr bool kTraceHooksBuilt = false;
#else
inline constexpr bool kTraceHooksBuilt = true;
#endif

// The trace a hook reports to: the context's, or null, constantly so when
// the hooks are compiled out.
inline EvaluationTrace* TraceOf(const EvaluationContext& context) {
#if defined(KELDA_TRACE_COMPILED_OUT)
  (void)context;
  return nullptr;
#else
  return context.trace();
#endif
}

inline EvaluationTrace* TraceOf(EvaluationTrace* trace) {
#if defined(KELDA_TRACE_COMPILED_OUT)
  (void)trace;
  return nullptr;
#else
  return trace;
#endif
}

}  // namespace kelda

#endif  // KELDA_RULES_EVALUATION_TRACE_H_
