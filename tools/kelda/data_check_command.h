#ifndef KELDA_TOOLS_KELDA_DATA_CHECK_COMMAND_H_
#define KELDA_TOOLS_KELDA_DATA_CHECK_COMMAND_H_

#include <string>

namespace kelda_tool {

struct DataCheckOptions {
  std::string directory;
  std::string keyFile;
  bool strict = false;      // warnings count as problems
  bool allDetails = false;  // list every skipped row, not only the first ones
};

// `kelda data check DIR`: loads the six files as the plug-in does and
// reports what each file gave. Returns 0 when the plug-in's preparation
// would succeed and every file was read to its end, 1 when problems were
// found, 2 for usage or file errors.
int RunDataCheck(const DataCheckOptions& options);

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_DATA_CHECK_COMMAND_H_
