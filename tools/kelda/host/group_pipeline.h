#ifndef KELDA_TOOLS_KELDA_HOST_GROUP_PIPELINE_H_
#define KELDA_TOOLS_KELDA_HOST_GROUP_PIPELINE_H_

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "group_csv_results.h"
#include "group_input_file.h"
#include "group_progress.h"
#include "group_rejects_file.h"
#include "group_summary.h"

namespace kelda_tool {

enum class InputFormat { JsonLines, Csv };
enum class OutputFormat { JsonLines, Csv };

struct PipelineSettings {
  std::vector<std::string> inputs;  // paths, "-" for standard input; read in this order
  // When given, the inputs already opened, in the order of `inputs`; the
  // pipeline takes each over when it reaches it (a null one is opened then).
  std::vector<std::unique_ptr<InputFile>>* openedInputs = nullptr;
  InputFormat format = InputFormat::JsonLines;
  // CSV: the "Group" of every request. JSON lines: when not empty, replaces
  // the "Group" of every request that is a JSON object.
  std::string group;
  unsigned jobs = 1;
  std::FILE* output = nullptr;  // results, in input order
  // The results' form, whatever the input's: the plug-in's answers as JSON
  // lines, or CSV rows (group_csv_results.h) with `columns`.
  OutputFormat outputFormat = OutputFormat::JsonLines;
  CsvResultColumns columns;
  std::vector<std::string> extraEpisodeItems;  // added to every request (--extra)
  std::FILE* errors = nullptr;                 // when given, one CSV row per error
  std::FILE* messages = nullptr;               // problems with the input, as they are met
  RejectsFile* rejects = nullptr;              // when given, every problem with the input
  ProgressMeter* progress = nullptr;
};

struct PipelineOutcome {
  GroupSummary summary;
  bool outputFailed = false;   // a write to `output` failed
  bool rejectsFailed = false;  // a write to `rejects` failed
  bool errorsFailed = false;   // a write to `errors` failed
};

// Groups every spell of the inputs on `jobs` threads and writes the results
// in input order. Reads, groups and writes in batches, so memory stays
// bounded by the number of batches in flight, whatever the input size.
// Requires the plug-in to be prepared.
PipelineOutcome RunGroupPipeline(const PipelineSettings& settings);

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_HOST_GROUP_PIPELINE_H_
