#ifndef KELDA_TOOLS_KELDA_HOST_GROUP_SCHEMA_COMMAND_H_
#define KELDA_TOOLS_KELDA_HOST_GROUP_SCHEMA_COMMAND_H_

#include <CLI/CLI.hpp>

#include "command_handler.h"
#include "data_folder_diagnosis.h"

namespace kelda_tool {

// `kelda schema --data DIR [--pretty]`: prepares the plug-in and prints its
// schema document, compact or indented; `diagnose` explains a data folder
// that does not prepare.
void RegisterSchemaCommand(CLI::App& app, Handler& run, const DataFolderDiagnoser& diagnose);

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_HOST_GROUP_SCHEMA_COMMAND_H_
