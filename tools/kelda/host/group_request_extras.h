#ifndef KELDA_TOOLS_KELDA_HOST_GROUP_REQUEST_EXTRAS_H_
#define KELDA_TOOLS_KELDA_HOST_GROUP_REQUEST_EXTRAS_H_

#include <string>
#include <vector>

namespace kelda_tool {

// The request with `names` added to its "ExtraEpisodeItems" (created when
// absent; names it already holds are not repeated), so the plug-in echoes
// those episode fields (--extra DGVP). Unchanged when it is not a JSON
// object, or its "ExtraEpisodeItems" is not an array.
std::string WithExtraEpisodeItems(const std::string& request,
                                  const std::vector<std::string>& names);

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_HOST_GROUP_REQUEST_EXTRAS_H_
