#ifndef KELDA_TOOLS_KELDA_DATA_DATA_DIFF_COMMAND_H_
#define KELDA_TOOLS_KELDA_DATA_DATA_DIFF_COMMAND_H_

#include <string>

namespace kelda_tool {

struct DataDiffOptions {
  std::string before;  // a data folder (.csv.enc), or a folder of the six CSV sources
  std::string after;
  std::string keyFile;  // empty: KELDA_DATA_KEY, else the default key
  bool all = false;     // every changed code, not the first five of each list
};

// `kelda data diff OLD NEW`: loads both releases as the plug-in does (CSV
// sources are enciphered into a temporary folder first, as `kelda data
// build` would) and prints what changed on standard output. Returns 0 when
// nothing changed, 1 when something did, 2 when a release cannot be read.
int RunDataDiff(const DataDiffOptions& options);

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_DATA_DATA_DIFF_COMMAND_H_
