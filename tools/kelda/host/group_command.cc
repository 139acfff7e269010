// `kelda group` and `kelda schema`: a host of the plug-in for batch work.
// Both use only the plug-in's public C API.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <tbb/global_control.h>
#include <CLI/CLI.hpp>

#include "group_data_folder.h"
#include "group_input_file.h"
#include "group_input_options.h"
#include "group_input_plan.h"
#include "group_output_options.h"
#include "group_pipeline.h"
#include "group_plugin_host.h"
#include "group_progress.h"
#include "group_schema_command.h"
#include "host_commands.h"
#include "platform.h"
#include "tool_version.h"

namespace kelda_tool {
namespace {

constexpr int kSuccess = 0;
constexpr int kInputProblems = 1;
constexpr int kUsageOrDataError = 2;

struct GroupOptions {
  std::string dataDir;
  std::string mode;
  std::string format;
  unsigned jobs = 0;
  std::vector<std::string> inputs;
  GroupOutputOptions out;
  GroupInputOptions in;
};

constexpr const char* kGroupFooter = R"(Formats:
  jsonl  One request per line, as the plug-in takes it ("Group", "Spell" with
         its "Episodes"); each output line is the plug-in's response, in input
         order. Blank lines are skipped. A line that is not a grouping request
         is answered "{}" by the plug-in and counted as an input problem.
         Each request carries its own "Group"; --mode, when given, replaces it.
  csv    A flat extract with a header row, one row per episode: the episode
         fields under their names ("Id", "Age", "SEX", "MAINSPEF", ...),
         "SpellId" grouping consecutive rows into one spell, and list fields as
         numbered columns ("Diagnosis_1", "Procedure_1", ...; an empty cell
         before a filled one is sent as "", trailing empty cells are left
         out). --mode gives the "Group"; without it the header tells (see
         CSV headers below). Cells are separated by "," (see --delimiter).
         The output is CSV,
         one row per episode: SpellId, Id, Success, DominantServiceLine,
         DominantNpoc, ServiceLine (codes joined by ";"), Errors (each
         Field/Message/Value/Index, joined by "|"), then the spell's Success,
         DominantServiceLine, DominantNpoc and Errors.
  Without --format, the first INPUT's first non-blank line tells: "{" or "["
  means jsonl, anything else csv. Inputs are UTF-8 text (a byte-order mark is
  dropped); gzip inputs (.gz) are read as they are.

A summary goes to standard error at the end; a progress line while running
when standard error is a terminal (and the results are not written to it).

Exit status: 0 success; 1 input problems were counted (requests that are not
grouping requests, malformed CSV rows, unreadable inputs); 2 usage error, or
the data folder does not prepare, or the output cannot be written.)";

std::int64_t TotalKnownSize(const std::vector<std::string>& inputs) {
  std::int64_t total = 0;
  for (const std::string& input : inputs) {
    std::int64_t size = InputFile::KnownSize(input);
    if (size < 0) return -1;
    total += size;
  }
  return total;
}

// Whether `output` names the same existing regular file as one of the
// inputs, which opening it for writing would empty before it is read.
bool OutputIsAnInput(const std::string& output, const std::vector<std::string>& inputs) {
  // Devices such as /dev/null may be both.
  for (const std::string& input : inputs) {
    if (input != "-" && SameRegularFile(output, input)) return true;
  }
  return false;
}

bool WriteTextFile(const std::string& path, const std::string& text) {
  ReplacementFile file;
  int error = 0;
  if (!file.Open(path, error)) {
    errno = error;
    return false;
  }
  if (std::fwrite(text.data(), 1, text.size(), file.stream()) != text.size()) {
    errno = EIO;
    return false;
  }
  return file.Commit();
}

int RunGroup(const GroupOptions& options, const DataFolderDiagnoser& diagnose) {
  if (!PreparePlugin(options.dataDir)) {
    ReportDataFolderProblem("kelda group", options.dataDir, diagnose);
    return kUsageOrDataError;
  }

  const std::vector<std::string> paths =
      options.inputs.empty() ? std::vector<std::string>{"-"} : options.inputs;
  RunInputs inputs(paths);
  InputPlan plan;
  PipelineSettings settings;
  int prepared = PrepareInputs(inputs, options.mode, options.format, options.in, SchemaText(), plan,
                               settings.earlierProblems, stderr);
  if (prepared != kSuccess) return prepared;
  settings.inputs = &inputs;
  settings.plan = &plan;
  settings.jobs =
      options.jobs != 0 ? options.jobs : std::max(1u, std::thread::hardware_concurrency());
  settings.messages = stderr;

  std::FILE* rejects = nullptr;
  ReplacementFile rejectsOutput;
  if (!options.out.rejectsFile.empty()) {
    int error = 0;
    if (!rejectsOutput.Open(options.out.rejectsFile, error)) {
      std::fprintf(stderr, "kelda group: cannot write %s: %s\n", options.out.rejectsFile.c_str(),
                   std::strerror(error));
      return kUsageOrDataError;
    }
    rejects = rejectsOutput.stream();
  }
  RejectsFile rejectsFile(rejects);
  if (rejects != nullptr) settings.rejects = &rejectsFile;

  std::FILE* output = stdout;
  ReplacementFile outputFile;
  if (!options.out.output.empty() && options.out.output != "-") {
    if (OutputIsAnInput(options.out.output, paths)) {
      std::fprintf(stderr, "kelda group: the output %s is also an input\n",
                   options.out.output.c_str());
      return kUsageOrDataError;
    }
    int error = 0;
    if (!outputFile.Open(options.out.output, error)) {
      std::fprintf(stderr, "kelda group: cannot write %s: %s\n", options.out.output.c_str(),
                   std::strerror(error));
      return kUsageOrDataError;
    }
    output = outputFile.stream();
  }
  settings.output = output;
  // Results scrolling by on the same terminal would break the status line.
  bool showProgress =
      ProgressMeter::StderrIsTerminal() && !(output == stdout && ProgressMeter::StdoutIsTerminal());
  ProgressMeter progress(stderr, showProgress, TotalKnownSize(paths));
  settings.progress = &progress;

  // The worker threads end before the program does: left running, they race
  // the runtime's exit (kelda.exe crashed now and then at exit, its static
  // TBB torn down under them).
  tbb::task_scheduler_handle scheduler(tbb::attach{});
  PipelineOutcome outcome = RunGroupPipeline(settings);
  tbb::finalize(scheduler, std::nothrow);
  bool outputFailed = outcome.outputFailed;
  // A run whose output failed leaves an existing file as it was.
  if (output != stdout && (outputFailed || !outputFile.Commit())) outputFailed = true;
  bool rejectsFailed = outcome.rejectsFailed;
  if (rejects != nullptr && (rejectsFailed || !rejectsOutput.Commit())) rejectsFailed = true;

  for (const std::string& warning : outcome.summary.notes.Warnings()) {
    std::fprintf(stderr, "kelda group: %s\n", warning.c_str());
  }
  if (!options.out.quiet) std::fputs(outcome.summary.Text().c_str(), stderr);
  int status = outcome.summary.inputProblems > 0 ? kInputProblems : kSuccess;
  if (!options.out.summaryFile.empty() &&
      !WriteTextFile(options.out.summaryFile, outcome.summary.Json(ToolVersionText()))) {
    std::fprintf(stderr, "kelda group: cannot write %s: %s\n", options.out.summaryFile.c_str(),
                 std::strerror(errno));
    status = kUsageOrDataError;
  }
  if (rejectsFailed) {
    std::fprintf(stderr, "kelda group: writing %s failed\n", options.out.rejectsFile.c_str());
    status = kUsageOrDataError;
  }
  if (outputFailed) {
    std::fprintf(stderr, "kelda group: writing %s failed\n",
                 output == stdout ? "standard output" : options.out.output.c_str());
    status = kUsageOrDataError;
  }
  return status;
}

void RegisterGroup(CLI::App& app, Handler& run, const DataFolderDiagnoser& diagnose) {
  auto options = std::make_shared<GroupOptions>();
  CLI::App* group = app.add_subcommand("group", "Group spells from JSON lines or CSV files");
  group->add_option("--data", options->dataDir, "Folder holding the six enciphered data files")
      ->required()
      ->type_name("DIR");
  group->add_option("--mode", options->mode, "Grouping mode; see Formats below")
      ->check(CLI::IsMember({"APC", "NAC"}));
  group->add_option("--format", options->format, "Input format; see Formats below")
      ->check(CLI::IsMember({"jsonl", "csv"}));
  group->add_option("-j,--jobs", options->jobs, "Grouping threads (default: all cores)")
      ->check(CLI::Range(1u, 4096u));
  AddGroupOutputOptions(*group, options->out);
  AddGroupInputOptions(*group, options->in);
  group->add_option("INPUT", options->inputs, "Input files; - or none reads standard input");
  group->footer(std::string(kGroupFooter) + "\n\n" + kGroupInputHelp);
  group->callback([&run, options, diagnose] {
    run = [options, diagnose] {
      try {
        return RunGroup(*options, diagnose);
      } catch (const std::exception& error) {
        std::fprintf(stderr, "kelda group: %s\n", error.what());
        return kUsageOrDataError;
      }
    };
  });
}

}  // namespace

void RegisterGroupCommands(CLI::App& app, Handler& run, const DataFolderDiagnoser& diagnose) {
  RegisterGroup(app, run, diagnose);
  RegisterSchemaCommand(app, run, diagnose);
}

}  // namespace kelda_tool
