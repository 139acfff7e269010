/*
 * Adds the `data` group to the command line and demands one subcommand after it.
 */
#include "commands.h"

namespace kelda_tool {

void RegisterDataCommands(CLI::App& app, Handler& run) {
  auto* data = app.add_subcommand("data", "Reference data: encipher, decipher, build, check");
  data->require_subcommand(1);
  (void)run;
}

}  // namespace kelda_tool
