#ifndef KELDA_RULES_EVALUATION_CONTEXT_H_
#define KELDA_RULES_EVALUATION_CONTEXT_H_

namespace kelda {

// Receives what rule evaluation does, for a tool that explains a grouping
// (rules/evaluation_trace.h). The plug-in never traces, and passes none.
class EvaluationTrace;

// The state of rule evaluation during one grouping call, handed from the
// mode down to every condition. Belongs to one call on one thread.
//
// Evaluation stops at the first "GateTriggerPos" that cannot be read as a
// 32-bit integer: the context keeps the reason, and from then on every
// evaluation given the context does not hold and leaves no trace. Whoever
// drives evaluation may finish its loops, then must end grouping of the
// spell and report the reason.
class EvaluationContext {
 public:
  // `trace` may be null (grouping's case); when set it must outlive the context.
  explicit EvaluationContext(EvaluationTrace* trace = nullptr) : trace_(trace) {}
  EvaluationContext(const EvaluationContext&) = delete;
  EvaluationContext& operator=(const EvaluationContext&) = delete;

  bool stopped() const { return stopReason_ != nullptr; }
  // The text the response reports ("invalid stoi argument" or "stoi
  // argument out of range"), a static string; null while not stopped.
  const char* stopReason() const { return stopReason_; }
  // Keeps the first reason; `reason` must be a static string.
  void Stop(const char* reason) {
    if (stopReason_ == nullptr) stopReason_ = reason;
  }

  EvaluationTrace* trace() const { return trace_; }

 private:
  EvaluationTrace* const trace_;
  const char* stopReason_ = nullptr;
};

}  // namespace kelda

#endif  // KELDA_RULES_EVALUATION_CONTEXT_H_
