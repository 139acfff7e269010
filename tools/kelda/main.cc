// kelda: batch grouping and reference-data tools around the plug-in.
#include <cstdio>
#include <string>

#include <CLI/CLI.hpp>

#include "commands.h"
#include "kelda/kelda_2223.h"

int main(int argc, char** argv) {
  CLI::App app{"KELDA 2022/23 grouping: batch grouping and reference-data tools", "kelda"};
  app.set_version_flag("--version", std::string(CS_PluginName()) + " " +
                                        std::to_string(CS_VersionMjr()) + "." +
                                        std::to_string(CS_VersionMnr()));
  app.require_subcommand(1);
  kelda_tool::Handler run;
  kelda_tool::RegisterDataCommands(app, run);
#ifdef KELDA_HAVE_GROUP_COMMAND
  kelda_tool::RegisterGroupCommands(app, run);
#endif
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    int code = app.exit(e);
    return code == 0 ? 0 : 2;
  }
  return run ? run() : 2;
}
