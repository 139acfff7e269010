#ifndef KELDA_TOOLS_KELDA_HOST_GROUP_REQUEST_MODE_H_
#define KELDA_TOOLS_KELDA_HOST_GROUP_REQUEST_MODE_H_

#include <string>

namespace kelda_tool {

// What the output side reads of a request: its top-level "Group" (for
// counting spells per mode) and its spell's "Id" (for result rows whose
// answer carries none). Each is empty when the request has none as a
// string, or is no JSON object.
struct RequestFacts {
  std::string group;
  std::string spellId;
};

// Reads only as far as it must: to "Group", or with `withSpellId` to both.
RequestFacts ReadRequestFacts(const std::string& request, bool withSpellId);

inline std::string RequestGroup(const std::string& request) {
  return ReadRequestFacts(request, false).group;
}

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_HOST_GROUP_REQUEST_MODE_H_
