#ifndef KELDA_TOOLS_KELDA_HOST_COMMAND_LINE_HABITS_H_
#define KELDA_TOOLS_KELDA_HOST_COMMAND_LINE_HABITS_H_

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace kelda_tool {

// What every subcommand of `kelda` does alike.

// `--version` on the program and on every subcommand, below it too.
void AddVersionEverywhere(CLI::App& app, const std::string& version);

// Walks the command line down the subcommands; at the first word that is
// neither an option nor a subcommand where one is expected, says so on
// standard error with the nearest subcommand name (when one is near) and
// returns false.
bool CheckSubcommandNames(const CLI::App& app, const std::vector<std::string>& arguments);

// The name of `candidates` nearest to `word` (by edit distance, a prefix
// counting as near); empty when none is within two edits.
std::string NearestName(const std::string& word, const std::vector<std::string>& candidates);

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_HOST_COMMAND_LINE_HABITS_H_
