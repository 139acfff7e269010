#ifndef KELDA_TOOLS_KELDA_EXPLAIN_EXPLAIN_REPORT_H_
#define KELDA_TOOLS_KELDA_EXPLAIN_EXPLAIN_REPORT_H_

#include <string>
#include <vector>

#include "explain_trace.h"

namespace kelda_tool {

// The explanation of one request: per episode in the order the mode worked
// on it, the steps the trace recorded, then the spell's own steps.
std::vector<TraceNode> ExplanationOf(const ExplainTrace& trace);

// Why `serviceLine` (an internal code, or the output code it maps to) was
// not the answer: per episode, every rule key that can produce it with the
// first condition that failed, the output that held before it, or the
// dominance comparison it lost. Read from the trace of the real walk.
struct WhyNotVerdict {
  std::vector<TraceNode> nodes;
  bool produced = false;  // some rule added it to an episode's "ServiceLine"
  bool dominant = false;  // and it became an episode's dominant service line
};
WhyNotVerdict WhyNot(const ExplainTrace& trace, const std::string& serviceLine);

// Indented text, two spaces a level.
std::string RenderText(const std::vector<TraceNode>& nodes);

// One JSON object: "mode", "trace" (nodes as {"kind","text","children"}),
// "whyNot" (when asked), "response" (the response text itself).
std::string RenderJson(const std::string& mode, const std::vector<TraceNode>& nodes,
                       const std::vector<TraceNode>* whyNot, const std::string& response);

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_EXPLAIN_EXPLAIN_REPORT_H_
