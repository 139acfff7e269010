// kelda: batch grouping and reference-data tools around the plug-in.
//
// Two halves: the host half (`kelda group`, `kelda schema`) uses only the
// plug-in's public header; the data half (`kelda data`) reads reference data
// through the store's own code. This file joins them: the host half explains
// a data folder that does not prepare with the data half's check. `kelda
// explain` groups with the plug-in's own code and a trace (explain/).
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "command_line_habits.h"
#include "data_check_command.h"
#include "data_commands.h"
#include "explain_command.h"
#include "host_commands.h"
#include "platform.h"
#include "tool_version.h"

namespace {

int Run(int argc, char** argv) {
  kelda_tool::PrepareStandardStreams();
  kelda_tool::Utf8Arguments arguments(argc, argv);
  CLI::App app{"KELDA 2022/23 grouping: batch grouping and reference-data tools", "kelda"};
  app.require_subcommand(1);
  app.footer(
      "Examples:\n"
      "  kelda group --data DIR spells.jsonl -o grouped.jsonl\n"
      "  kelda schema --data DIR --pretty\n"
      "  kelda data check DIR\n\n"
      "`kelda SUBCOMMAND --help` describes each.");
  // Options start with "-" on Windows too, so "/data/x" stays a path.
  app.allow_windows_style_options(false);
  kelda_tool::Handler run;
  kelda_tool::RegisterDataCommands(app, run);
  kelda_tool::RegisterGroupCommands(
      app, run,
      kelda_tool::DataFolderServices{kelda_tool::DiagnoseDataFolder,
                                     kelda_tool::ResolveDataKeyForHost});
  kelda_tool::RegisterExplainCommand(app, run, kelda_tool::DiagnoseDataFolder);
  kelda_tool::AddVersionEverywhere(app, kelda_tool::ToolVersionText());
  if (!kelda_tool::CheckSubcommandNames(
          app,
          std::vector<std::string>(arguments.argv() + 1, arguments.argv() + arguments.argc()))) {
    return 2;
  }
  try {
    app.parse(arguments.argc(), arguments.argv());
  } catch (const CLI::ParseError& e) {
    int code = app.exit(e);
    return code == 0 ? 0 : 2;
  }
  return run ? run() : 2;
}

}  // namespace

int main(int argc, char** argv) {
  // The subcommands report their own failures; this is for what escapes
  // them (memory exhausted while setting up the command line).
  try {
    return Run(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "kelda: %s\n", error.what());
  } catch (...) {
    std::fprintf(stderr, "kelda: unexpected error\n");
  }
  return 2;
}
