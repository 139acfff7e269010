#include "group_output_options.h"

namespace kelda_tool {

void AddGroupOutputOptions(CLI::App& group, GroupOutputOptions& options) {
  group.add_option("-o,--output", options.output, "Output file (default: standard output)")
      ->type_name("OUT");
  group.add_option("--summary", options.summaryFile, "Also write the summary as JSON to FILE")
      ->type_name("FILE");
  group
      .add_option("--rejects", options.rejectsFile,
                  "Write every input problem to FILE, one JSON object a line")
      ->type_name("FILE");
  group.add_flag("-q,--quiet", options.quiet, "No summary on standard error");
}

}  // namespace kelda_tool
