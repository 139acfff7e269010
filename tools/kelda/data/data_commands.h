#ifndef KELDA_TOOLS_KELDA_DATA_DATA_COMMANDS_H_
#define KELDA_TOOLS_KELDA_DATA_DATA_COMMANDS_H_

#include <CLI/CLI.hpp>

#include "command_handler.h"

namespace kelda_tool {

// `kelda data encrypt|decrypt|build|check`: tools for reference-data
// authors, which read the data files through the store's own code.
void RegisterDataCommands(CLI::App& app, Handler& run);

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_DATA_DATA_COMMANDS_H_
