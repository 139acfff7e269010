#ifndef KELDA_TOOLS_KELDA_HOST_DATA_FOLDER_OPTIONS_H_
#define KELDA_TOOLS_KELDA_HOST_DATA_FOLDER_OPTIONS_H_

#include <CLI/CLI.hpp>

#include "group_data_folder.h"

namespace kelda_tool {

// Adds --data DIR (required), --key-file FILE and --allow-incomplete-data,
// shared by `kelda group` and `kelda schema`.
void AddDataFolderOptions(CLI::App& command, DataFolderRequest& request);

// The help text on the data key, as `kelda data` gives it.
extern const char* const kDataKeyHelp;

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_HOST_DATA_FOLDER_OPTIONS_H_
