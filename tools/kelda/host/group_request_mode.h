#ifndef KELDA_TOOLS_KELDA_HOST_GROUP_REQUEST_MODE_H_
#define KELDA_TOOLS_KELDA_HOST_GROUP_REQUEST_MODE_H_

#include <string>

namespace kelda_tool {

// The text of a request's top-level "Group" member, for counting spells per
// mode; empty when the request has none (or is no JSON object). Reads only
// as far as that member.
std::string RequestGroup(const std::string& request);

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_HOST_GROUP_REQUEST_MODE_H_
