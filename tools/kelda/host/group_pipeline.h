#ifndef KELDA_TOOLS_KELDA_HOST_GROUP_PIPELINE_H_
#define KELDA_TOOLS_KELDA_HOST_GROUP_PIPELINE_H_

#include <cstdio>
#include <string>
#include <vector>

#include "group_csv_results.h"
#include "group_input_plan.h"
#include "group_input_problem.h"
#include "group_progress.h"
#include "group_rejects_file.h"
#include "group_run_inputs.h"
#include "group_summary.h"

namespace kelda_tool {

// The results' form, whatever the input's: the plug-in's answers as JSON
// lines, or CSV rows (group_csv_results.h).
enum class OutputFormat { JsonLines, Csv };

struct PipelineSettings {
  RunInputs* inputs = nullptr;      // read in this order
  const InputPlan* plan = nullptr;  // how; its format, its "Group"
  // Problems met before the run (in the CSV headers), reported and counted
  // first.
  std::vector<InputProblem> earlierProblems;
  unsigned jobs = 1;
  std::FILE* output = nullptr;  // results, in input order
  OutputFormat outputFormat = OutputFormat::JsonLines;
  CsvResultColumns columns;                    // CSV results: --extra, --keep-columns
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

// The request with its "Group" replaced by `group`; unchanged when it is
// not a JSON object.
std::string WithGroup(const std::string& request, const std::string& group);

// Groups every spell of the inputs on `jobs` threads and writes the results
// in input order. Reads, groups and writes in batches, so memory stays
// bounded by the number of batches in flight, whatever the input size.
// Requires the plug-in to be prepared.
PipelineOutcome RunGroupPipeline(const PipelineSettings& settings);

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_HOST_GROUP_PIPELINE_H_
