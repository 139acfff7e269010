#ifndef KELDA_TOOLS_KELDA_HOST_GROUP_OUTPUT_OPTIONS_H_
#define KELDA_TOOLS_KELDA_HOST_GROUP_OUTPUT_OPTIONS_H_

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "group_pipeline.h"

namespace kelda_tool {

// What `kelda group` writes, and where: the options of its output side.
struct GroupOutputOptions {
  std::string output;                    // -o; empty or "-": standard output
  std::string summaryFile;               // --summary; "-": standard output (needs -o)
  std::string rejectsFile;               // --rejects
  std::string errorsFile;                // --errors
  std::string outputFormat;              // --output-format; empty: the input's
  std::vector<std::string> extras;       // --extra, repeatable
  std::vector<std::string> keepColumns;  // --keep-columns A,B
  bool quiet = false;                    // -q: no summary, no progress on standard error
};

// Adds the options above to `group`.
void AddGroupOutputOptions(CLI::App& group, GroupOutputOptions& options);

// Sets the output side of `settings` for inputs of `inputFormat`: the
// results' format, CSV columns, extra episode items. False, with a message
// on standard error, for options that do not go together.
bool ChooseOutputs(const GroupOutputOptions& options, InputFormat inputFormat,
                   PipelineSettings& settings);

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_HOST_GROUP_OUTPUT_OPTIONS_H_
