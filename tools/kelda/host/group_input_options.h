#ifndef KELDA_TOOLS_KELDA_HOST_GROUP_INPUT_OPTIONS_H_
#define KELDA_TOOLS_KELDA_HOST_GROUP_INPUT_OPTIONS_H_

#include <cstddef>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace kelda_tool {

// How `kelda group` reads its inputs: the options of its input side, as
// given on the command line.
struct GroupInputOptions {
  bool sort = false;                                 // --sort
  std::string temporaryFolder;                       // --temp-dir; empty: the system's
  std::vector<std::string> orderBy;                  // --order-by, split at commas
  std::vector<std::string> maps;                     // --map FIELD=COLUMN
  std::string columnsFile;                           // --columns
  bool strictHeader = false;                         // --strict-header
  std::string delimiter;                             // --delimiter; empty: "," or sniffed
  bool coerce = false;                               // --coerce
  bool normalise = false;                            // --normalise
  std::size_t maxLineBytes = std::size_t{64} << 20;  // --max-line-bytes
  // Not in --help: the size of a run of --sort, small in tests so that
  // several runs are merged.
  std::size_t sortRunBytes = std::size_t{32} << 20;
};

// Adds the options above to `group`.
void AddGroupInputOptions(CLI::App& group, GroupInputOptions& options);

// The input side of the --help text of `kelda group`.
extern const char* const kGroupInputHelp;

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_HOST_GROUP_INPUT_OPTIONS_H_
