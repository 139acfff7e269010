#ifndef KELDA_TOOLS_KELDA_HOST_TOOL_VERSION_H_
#define KELDA_TOOLS_KELDA_HOST_TOOL_VERSION_H_

#include <string>

namespace kelda_tool {

// What `kelda --version` prints: the package version, the plug-in's own
// name and numbers as its exports report them (fixed, whatever the package
// version), and the commit the build was configured from when known:
//   kelda 1.1.0 (plug-in KELDA_2223 1.1, commit abc1234)
std::string ToolVersionText();

// Its parts: the package version ("1.1.0") and the commit (empty when the
// build did not know it).
const char* PackageVersion();
const char* BuildCommit();

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_HOST_TOOL_VERSION_H_
