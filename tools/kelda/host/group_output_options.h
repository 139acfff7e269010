#ifndef KELDA_TOOLS_KELDA_HOST_GROUP_OUTPUT_OPTIONS_H_
#define KELDA_TOOLS_KELDA_HOST_GROUP_OUTPUT_OPTIONS_H_

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace kelda_tool {

// What `kelda group` writes, and where: the options of its output side.
struct GroupOutputOptions {
  std::string output;       // -o; empty or "-": standard output
  std::string summaryFile;  // --summary; "-": standard output (needs -o)
  std::string rejectsFile;  // --rejects
  bool quiet = false;       // -q: no summary, no progress on standard error
};

// Adds the options above to `group`.
void AddGroupOutputOptions(CLI::App& group, GroupOutputOptions& options);

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_HOST_GROUP_OUTPUT_OPTIONS_H_
