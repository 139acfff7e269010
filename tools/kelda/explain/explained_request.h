#ifndef KELDA_TOOLS_KELDA_EXPLAIN_EXPLAINED_REQUEST_H_
#define KELDA_TOOLS_KELDA_EXPLAIN_EXPLAINED_REQUEST_H_

#include <memory>
#include <string>

#include "explain_trace.h"
#include "plugin/prepared_release.h"

namespace kelda_tool {

// One request grouped by the plug-in's own code with a trace: the response
// is what CS_Process answers for the request on the same release.
struct ExplainedRequest {
  std::unique_ptr<ExplainTrace> trace;
  std::string response;
};

// The request's "Group", or "" when it has none a mode could take.
std::string GroupOf(const std::string& request);

// Groups `request` on `release`, whose modes were prepared on `data`, with a
// new trace.
ExplainedRequest ExplainRequest(const kelda::PreparedRelease& release,
                                const kelda::ReferenceData& data, const std::string& request);

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_EXPLAIN_EXPLAINED_REQUEST_H_
