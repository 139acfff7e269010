#ifndef KELDA_TOOLS_KELDA_HOST_GROUP_SCHEMA_COMMAND_H_
#define KELDA_TOOLS_KELDA_HOST_GROUP_SCHEMA_COMMAND_H_

#include <CLI/CLI.hpp>

#include "command_handler.h"
#include "data_folder_diagnosis.h"

namespace kelda_tool {

// `kelda schema --data DIR [--pretty]`: prepares the plug-in, checks the
// data folder as `kelda group` does, and prints the schema document,
// compact or indented.
void RegisterSchemaCommand(CLI::App& app, Handler& run, const DataFolderServices& services);

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_HOST_GROUP_SCHEMA_COMMAND_H_
