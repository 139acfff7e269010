#ifndef KELDA_TOOLS_KELDA_HOST_COMMAND_HANDLER_H_
#define KELDA_TOOLS_KELDA_HOST_COMMAND_HANDLER_H_

#include <functional>

namespace kelda_tool {

// What a subcommand runs once the command line is parsed. Each Register
// function adds its subcommands to the program and sets its Handler to the
// chosen one. A handler returns the process exit code: 0 success, 1 input
// problems counted, 2 usage or data errors.
using Handler = std::function<int()>;

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_HOST_COMMAND_HANDLER_H_
