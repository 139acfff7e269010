#ifndef KELDA_TOOLS_KELDA_GROUP_SCHEMA_COMMAND_H_
#define KELDA_TOOLS_KELDA_GROUP_SCHEMA_COMMAND_H_

#include <CLI/CLI.hpp>

#include "commands.h"

namespace kelda_tool {

// `kelda schema --data DIR [--pretty]`: prepares the plug-in and prints its
// schema document, compact or indented.
void RegisterSchemaCommand(CLI::App& app, Handler& run);

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_GROUP_SCHEMA_COMMAND_H_
