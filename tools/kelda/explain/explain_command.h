#ifndef KELDA_TOOLS_KELDA_EXPLAIN_EXPLAIN_COMMAND_H_
#define KELDA_TOOLS_KELDA_EXPLAIN_EXPLAIN_COMMAND_H_

#include <CLI/CLI.hpp>

#include "command_handler.h"
#include "data_folder_diagnosis.h"

namespace kelda_tool {

// `kelda explain`: the trace of one request as the plug-in groups it, and
// why a service line was not the answer.
void RegisterExplainCommand(CLI::App& app, Handler& run, const DataFolderDiagnoser& diagnose);

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_EXPLAIN_EXPLAIN_COMMAND_H_
