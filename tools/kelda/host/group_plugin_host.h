#ifndef KELDA_TOOLS_KELDA_HOST_GROUP_PLUGIN_HOST_H_
#define KELDA_TOOLS_KELDA_HOST_GROUP_PLUGIN_HOST_H_

#include <cstddef>
#include <string>
#include <vector>

namespace kelda_tool {

// The tool's side of the plug-in's C API, used as any host would use it.
//
// Call order: PreparePlugin once, to completion; then GroupRequest and
// SchemaText from any number of threads. Each thread passes its own buffer.

// CS_Prepare on the folder (UTF-8), given with its trailing separator, as
// the plug-in appends the data file names to the text as it is; true when
// the data loaded and both modes prepared.
bool PreparePlugin(const std::string& directory);

// Groups one NUL-terminated request. The response, NUL-terminated, is left at
// the start of `buffer`, which grows when a response does not fit. Returns the
// response length without the NUL.
std::size_t GroupRequest(const char* request, std::vector<char>& buffer);

// The complete schema document, compact.
std::string SchemaText();

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_HOST_GROUP_PLUGIN_HOST_H_
