#ifndef KELDA_TOOLS_KELDA_HOST_HOST_COMMANDS_H_
#define KELDA_TOOLS_KELDA_HOST_HOST_COMMANDS_H_

#include <CLI/CLI.hpp>

#include "command_handler.h"
#include "data_folder_diagnosis.h"

namespace kelda_tool {

// `kelda group` and `kelda schema`: a host of the plug-in that uses only its
// public C API. `services` check the data folder and resolve --key-file.
void RegisterGroupCommands(CLI::App& app, Handler& run, const DataFolderServices& services);

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_HOST_HOST_COMMANDS_H_
