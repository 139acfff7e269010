#ifndef KELDA_TOOLS_KELDA_HOST_HOST_COMMANDS_H_
#define KELDA_TOOLS_KELDA_HOST_HOST_COMMANDS_H_

#include <CLI/CLI.hpp>

#include "command_handler.h"
#include "data_folder_diagnosis.h"

namespace kelda_tool {

// `kelda group` and `kelda schema`: a host of the plug-in that uses only its
// public C API. When a data folder does not prepare, `diagnose` (may be
// empty) says why.
void RegisterGroupCommands(CLI::App& app, Handler& run, const DataFolderDiagnoser& diagnose);

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_HOST_HOST_COMMANDS_H_
