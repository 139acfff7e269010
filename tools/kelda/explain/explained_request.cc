#include "explained_request.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <rapidjson/document.h>

#include "plugin/request_answer.h"

namespace kelda_tool {

std::string GroupOf(const std::string& request) {
  rapidjson::Document document;
  document.Parse(request.c_str());
  if (document.HasParseError() || !document.IsObject()) return "";
  auto group = document.FindMember("Group");
  if (group == document.MemberEnd() || !group->value.IsString()) return "";
  return std::string(group->value.GetString(), group->value.GetStringLength());
}

ExplainedRequest ExplainRequest(const kelda::PreparedRelease& release,
                                const kelda::ReferenceData& data, const std::string& request) {
  // Room for most responses at once; one cut short is answered again, into
  // the size it needs, with a fresh trace, so a trace records one grouping.
  std::vector<char> buffer(std::max<size_t>(1 << 20, request.size() * 8));
  ExplainedRequest explained;
  explained.trace = std::make_unique<ExplainTrace>(data, GroupOf(request));
  for (;;) {
    const uint32_t needed =
        kelda::AnswerRequest(release, request.c_str(), buffer.data(),
                             static_cast<uint32_t>(buffer.size()), explained.trace.get());
    if (needed < buffer.size()) break;
    buffer.resize(static_cast<size_t>(needed) + 1);
    explained.trace = std::make_unique<ExplainTrace>(data, GroupOf(request));
  }
  explained.response.assign(buffer.data(), std::strlen(buffer.data()));
  return explained;
}

}  // namespace kelda_tool
