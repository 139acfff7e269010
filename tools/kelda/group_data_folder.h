#ifndef KELDA_TOOLS_KELDA_GROUP_DATA_FOLDER_H_
#define KELDA_TOOLS_KELDA_GROUP_DATA_FOLDER_H_

#include <string>

namespace kelda_tool {

// Why a data folder did not prepare, in words for the user: one line per
// data file that cannot be opened, naming the file and the reason. When all
// six open, the reason lies in their content and the text says so.
// `directory` is the folder as the user gave it.
std::string DescribeDataFolderProblem(const std::string& directory);

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_GROUP_DATA_FOLDER_H_
