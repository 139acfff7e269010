/*
 * Declares the output options on the command line, then turns their parsed values into pipeline
 * settings. Parsing has to come between the two calls, because CLI11 fills the bound
 * GroupOutputOptions only then, so that object must outlive the parse.
 */
#include "group_output_options.h"

#include <cstdio>

namespace kelda_tool {

void AddGroupOutputOptions(CLI::App& group, GroupOutputOptions& options) {
  group.add_option("-o,--output", options.output, "Output file (default: standard output)")
      ->type_name("FILE");
  group.add_option("--summary", options.summaryFile, "Also write the summary as JSON to FILE")
      ->type_name("FILE");
  group
      .add_option("--rejects", options.rejectsFile,
                  "Write every input problem to FILE, one JSON object a line")
      ->type_name("FILE");
  group
      .add_option("--errors", options.errorsFile,
                  "Write every error to FILE as CSV: SpellId,EpisodeId,Field,Message,Value,Index")
      ->type_name("FILE");
  // Other values are refused while parsing, so ChooseOutputs need only tell "csv", "jsonl" and
  // empty apart. The empty description keeps the validator's own text out of the help.
  group
      .add_option("--output-format", options.outputFormat,
                  "Results as jsonl or csv (default: the input's format)")
      ->type_name("FORMAT")
      ->check(CLI::IsMember({"jsonl", "csv"}).description(""));
  // One value per --extra, so an argument that follows it is not swallowed as another name.
  group
      .add_option("--extra", options.extras,
                  "Ask for this episode field too (the request's ExtraEpisodeItems), e.g. DGVP; "
                  "a column of its own in CSV results; repeatable")
      ->type_name("NAME")
      ->allow_extra_args(false);
  group
      .add_option("--keep-columns", options.keepColumns,
                  "CSV input: carry these input columns into the CSV results")
      ->type_name("A,B")
      ->allow_extra_args(false)
      ->delimiter(',');
  group.add_flag("-q,--quiet", options.quiet, "No summary and no progress on standard error");
}

bool ChooseOutputs(const GroupOutputOptions& options, InputFormat inputFormat,
                   PipelineSettings& settings) {
  const bool csvInput = inputFormat == InputFormat::Csv;
  // An explicit format wins over the input's: CSV input with "jsonl" gives JSON lines, and with no
  // option gives CSV.
  if (options.outputFormat == "csv" || (options.outputFormat.empty() && csvInput)) {
    settings.outputFormat = OutputFormat::Csv;
  } else {
    settings.outputFormat = OutputFormat::JsonLines;
  }
  if (!options.keepColumns.empty()) {
    if (!csvInput) {
      std::fprintf(stderr, "kelda group: --keep-columns needs CSV input, whose columns it keeps\n");
      return false;
    }
    // Tested on the chosen format, so CSV input with --output-format jsonl is refused here.
    if (settings.outputFormat != OutputFormat::Csv) {
      std::fprintf(stderr, "kelda group: --keep-columns needs CSV results (--output-format csv)\n");
      return false;
    }
  }
  // The extras go to two places: the requests, which ask for the items, and the CSV columns, which
  // show them.
  settings.extraEpisodeItems = options.extras;
  settings.columns.extras = options.extras;
  settings.columns.kept = options.keepColumns;
  return true;
}

}  // namespace kelda_tool
