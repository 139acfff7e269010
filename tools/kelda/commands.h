#ifndef KELDA_TOOLS_KELDA_COMMANDS_H_
#define KELDA_TOOLS_KELDA_COMMANDS_H_

#include <functional>

#include <CLI/CLI.hpp>

namespace kelda_tool {

// Each Register function adds its subcommands to `app` and sets `run` to the
// chosen handler when a subcommand of its own is parsed. A handler returns
// the process exit code: 0 success, 1 input problems counted, 2 usage or
// data errors.
using Handler = std::function<int()>;

void RegisterDataCommands(CLI::App& app, Handler& run);
void RegisterGroupCommands(CLI::App& app, Handler& run);

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_COMMANDS_H_
