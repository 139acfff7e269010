// `kelda group` and `kelda schema`: a host of the plug-in for batch work.
// Both use only the plug-in's public C API.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <tbb/global_control.h>
#include <CLI/CLI.hpp>

#include "data_folder_options.h"
#include "group_data_folder.h"
#include "group_input_file.h"
#include "group_input_options.h"
#include "group_input_plan.h"
#include "group_output_options.h"
#include "group_outputs.h"
#include "group_pipeline.h"
#include "group_plugin_host.h"
#include "group_progress.h"
#include "group_run_summary.h"
#include "group_schema_command.h"
#include "host_commands.h"
#include "kelda/kelda_2223.h"
#include "platform.h"
#include "tool_version.h"

namespace kelda_tool {
namespace {

// These are the process exit codes promised in the help footer; scripts may depend on their
// values.
constexpr int kSuccess = 0;
constexpr int kInputProblems = 1;
constexpr int kUsageOrDataError = 2;

struct GroupOptions {
  DataFolderRequest data;
  std::string mode;
  std::string format;
  // 0 means --jobs was not given, as the option itself accepts only 1 to 4096; RunGroup then picks
  // the count.
  unsigned jobs = 0;
  std::vector<std::string> inputs;
  GroupOutputOptions out;
  GroupInputOptions in;
};

constexpr const char* kGroupExamples = R"(Examples:
  kelda group --data DIR spells.jsonl -o grouped.jsonl
  kelda group --data DIR --mode NAC clinics.csv -o grouped.csv --rejects rejects.jsonl
  kelda group --data DIR --output-format csv --extra DGVP --errors errors.csv spells.jsonl

)";

// The exit status and file replacement rules stated here are kept by RunGroup through the status
// it hands to Finish, so the two must change together. RegisterGroup appends the input help and
// the data key help.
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
  Without --format, the first INPUT's first non-blank line tells: "{" or "["
  means jsonl, anything else csv. Inputs are UTF-8 text (a byte-order mark is
  dropped); gzip inputs (.gz) are read as they are.

Results: as the input's format unless --output-format says otherwise. CSV
results have one row per episode: SpellId, Id, Success, DominantServiceLine,
DominantNpoc, ServiceLine (codes joined by ";"), Errors (each
Field/Message/Value/Index, joined by "|"), then the spell's Success,
DominantServiceLine, DominantNpoc and Errors, then a column per --extra NAME
and per --keep-columns name. --errors FILE has one CSV row per error
(SpellId, EpisodeId, Field, Message, Value, Index), to join on the ids;
--rejects FILE one JSON object per input problem ("input", "line" or "row",
"reason", "raw": the text as read, cut to 1 KB).

A summary goes to standard error at the end (-q: none), and as JSON to
--summary FILE ("-": standard output, when -o names the results' file): the
inputs, the data folder with its key's source and the release's SHA-256,
versions, counts per mode, failing episodes, errors with their most frequent
values, spells per service line and NPoC, time and rate. A progress line
shows while running when standard error is a terminal (not with -q).

Exit status: 0 success; 1 input problems were counted (requests that are not
grouping requests, malformed CSV rows); 2 usage error, a named input that
cannot be opened, the data folder does not prepare, or an output cannot be
written. With exit status 0 or 1, each output file named (-o, --summary,
--rejects, --errors) is replaced as a whole at the end; with 2, or when
interrupted, the earlier files stay as they were.)";

// One input of unknown size makes the whole total unknown, reported as -1, because a partial sum
// would understate the work.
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
    // "-" is standard input, not a path, so it is never compared.
    if (input != "-" && SameRegularFile(output, input)) return true;
  }
  return false;
}

// What the summary says besides the counts; warns when nothing was read.
RunContext DescribeRun(const std::vector<std::string>& inputs, const std::string& dataFolder,
                       const DataFolderState& data, const GroupSummary& counts,
                       std::chrono::steady_clock::time_point started,
                       std::chrono::steady_clock::time_point prepared) {
  RunContext run;
  for (const std::string& input : inputs) {
    // Standard input is renamed for the summary only; its size is still asked for under the name
    // "-".
    run.inputs.push_back({input == "-" ? "<stdin>" : input, InputFile::KnownSize(input)});
  }
  run.dataFolder = dataFolder;
  run.keySource = data.keySource;
  run.release = data.fingerprint;
  run.toolVersion = ToolVersionText();
  run.packageVersion = PackageVersion();
  run.commit = BuildCommit();
  run.pluginName = CS_PluginName();
  run.pluginVersionMajor = CS_VersionMjr();
  run.pluginVersionMinor = CS_VersionMnr();
  // Call this once the pipeline has ended, as the clock is read here. The elapsed time counts from
  // the start of the run and so includes the preparation, which is also given by itself: with
  // preparation done at 2 s and the end at 10 s, they are 10 and 2.
  const auto now = std::chrono::steady_clock::now();
  run.elapsedSeconds = std::chrono::duration<double>(now - started).count();
  run.prepareSeconds = std::chrono::duration<double>(prepared - started).count();
  run.warnings = data.warnings;
  // An input holding only invalid requests is not called empty; its problems are counted
  // elsewhere. The warning goes to standard error even with -q, and into the summary as well.
  if (counts.spells == 0 && counts.invalidRequests == 0) {
    std::fprintf(stderr, "kelda group: warning: no spells read\n");
    run.warnings.push_back("no spells read");
  }
  return run;
}

// Opens every named input, so that a missing or unreadable one stops the
// run before any output is created.
bool OpenInputs(RunInputs& inputs) {
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    std::string error;
    // The result is only tested for null here; `inputs` is the same object the planning and the
    // pipeline use later.
    if (inputs.Get(i, error) == nullptr) {
      std::fprintf(stderr, "kelda group: cannot read %s: %s\n", inputs.name(i).c_str(),
                   error.c_str());
      return false;
    }
  }
  return true;
}

// The order of steps matters: inputs are opened first, then the data folder is prepared, then the
// outputs are opened, and only then is the plan made and the pipeline run. A failure in the first
// three returns at once with status 2. After the outputs are open, each return goes through
// Finish, which receives the exit status.
int RunGroup(const GroupOptions& options, const DataFolderServices& services) {
  // A steady clock keeps the durations right when the system time is changed during the run.
  const auto started = std::chrono::steady_clock::now();
  const std::vector<std::string> paths =
      options.inputs.empty() ? std::vector<std::string>{"-"} : options.inputs;
  RunInputs inputs(paths);
  if (!OpenInputs(inputs)) return kUsageOrDataError;

  DataFolderState dataState;
  if (!PrepareDataFolder("kelda group", options.data, services, dataState)) {
    return kUsageOrDataError;
  }
  const auto prepared = std::chrono::steady_clock::now();

  // This stands before outputs.Open so that a clash is found while the input is still untouched.
  // An empty output name or "-" names no file to compare.
  if (!options.out.output.empty() && options.out.output != "-" &&
      OutputIsAnInput(options.out.output, paths)) {
    std::fprintf(stderr, "kelda group: the output %s is also an input\n",
                 options.out.output.c_str());
    return kUsageOrDataError;
  }
  // Before the inputs are looked into (which --sort makes long), so that a
  // path that cannot be written stops the run at once.
  GroupOutputs outputs;
  if (!outputs.Open(options.out)) return kUsageOrDataError;

  InputPlan plan;
  PipelineSettings settings;
  // The data folder has to be prepared by now, as the plan is made with the plug-in's schema.
  // Problems met while planning are collected in `settings` and so reach the pipeline, or
  // ReportStop when the run ends here.
  int planned = PrepareInputs(inputs, options.mode, options.format, options.in, SchemaText(), plan,
                              settings.earlierProblems, stderr);
  if (planned == kInputProblems) {
    // Nothing was grouped: an earlier result stays; the rejects say why.
    std::unique_ptr<RejectsFile> stopped;
    if (outputs.rejects() != nullptr) {
      stopped = std::make_unique<RejectsFile>(outputs.rejects()->stream());
    }
    // ReportStop sets this when the rejects cannot be written, which raises the exit status from 1
    // to 2.
    bool rejectsFailed = false;
    ReportStop(plan, settings.earlierProblems, stderr, stopped.get(), rejectsFailed);
    outputs.DiscardAllButRejects();
    return outputs.Finish(rejectsFailed ? kUsageOrDataError : kInputProblems);
  }
  // Any other planning failure ends the run with its own status, without reporting rejects.
  if (planned != kSuccess) return outputs.Finish(planned);
  // `settings` holds plain pointers to objects of this function, so inputs, plan, rejects and
  // progress must stay alive until RunGroupPipeline returns.
  settings.inputs = &inputs;
  settings.plan = &plan;
  // The results' format can depend on the input's, which is known only once the plan is made.
  if (!ChooseOutputs(options.out, plan.format, settings)) return outputs.Finish(kUsageOrDataError);
  settings.jobs =
      options.jobs != 0 ? options.jobs : std::max(1u, std::thread::hardware_concurrency());
  settings.messages = stderr;
  settings.output = outputs.results();
  // The errors and rejects streams are set only when their files were asked for; otherwise the
  // settings keep their defaults.
  if (outputs.errors() != nullptr) settings.errors = outputs.errors()->stream();
  std::unique_ptr<RejectsFile> rejects;
  if (outputs.rejects() != nullptr) {
    rejects = std::make_unique<RejectsFile>(outputs.rejects()->stream());
    settings.rejects = rejects.get();
  }
  // Results scrolling by on the same terminal would break the status line.
  bool showProgress = !options.out.quiet && ProgressMeter::StderrIsTerminal() &&
                      !(outputs.resultsToStandardOutput() && ProgressMeter::StdoutIsTerminal());
  ProgressMeter progress(stderr, showProgress, TotalKnownSize(paths));
  settings.progress = &progress;

  // The worker threads end before the program does: left running, they race
  // the runtime's exit (kelda.exe crashed now and then at exit, its static
  // TBB torn down under them).
  tbb::task_scheduler_handle scheduler(tbb::attach{});
  PipelineOutcome outcome = RunGroupPipeline(settings);
  // finalize waits for the workers to end. With std::nothrow a failure is returned rather than
  // thrown, so results already grouped are still reported.
  tbb::finalize(scheduler, std::nothrow);

  for (const std::string& warning : outcome.summary.notes.Warnings()) {
    std::fprintf(stderr, "kelda group: %s\n", warning.c_str());
  }
  const RunContext run =
      DescribeRun(paths, options.data.directory, dataState, outcome.summary, started, prepared);
  if (!options.out.quiet) std::fputs(SummaryText(outcome.summary, run).c_str(), stderr);
  // Counted input problems give 1. The write failures below overwrite it with 2, so the graver
  // status wins whatever their order.
  int status = outcome.summary.inputProblems > 0 ? kInputProblems : kSuccess;
  if (outputs.summary() != nullptr) {
    const std::string json = SummaryJson(outcome.summary, run);
    // A short write counts as a failure. The summary is written before the status is final, so a
    // failure here still reaches Finish.
    if (std::fwrite(json.data(), 1, json.size(), outputs.summary()->stream()) != json.size()) {
      std::fprintf(stderr, "kelda group: writing %s failed\n",
                   outputs.summary()->DisplayName().c_str());
      status = kUsageOrDataError;
    }
  }
  // The pipeline only records write failures; they are reported here one by one, so a run that
  // fails on several outputs names each of them.
  if (outcome.errorsFailed) {
    std::fprintf(stderr, "kelda group: writing %s failed\n", options.out.errorsFile.c_str());
    status = kUsageOrDataError;
  }
  if (outcome.rejectsFailed) {
    std::fprintf(stderr, "kelda group: writing %s failed\n", options.out.rejectsFile.c_str());
    status = kUsageOrDataError;
  }
  if (outcome.outputFailed) {
    std::fprintf(
        stderr, "kelda group: writing %s failed\n",
        outputs.resultsToStandardOutput() ? "standard output" : options.out.output.c_str());
    status = kUsageOrDataError;
  }
  // Finish must come last, with the final status: the help promises that named files are replaced
  // on 0 or 1 and left as they were on 2.
  return outputs.Finish(status);
}

void RegisterGroup(CLI::App& app, Handler& run, const DataFolderServices& services) {
  // The options are shared because CLI11 writes into them during parsing and the handler reads
  // them later, both after this function has returned.
  auto options = std::make_shared<GroupOptions>();
  CLI::App* group = app.add_subcommand("group", "Group spells from JSON lines or CSV files");
  AddDataFolderOptions(*group, options->data);
  // transform, unlike check, stores the listed spelling, so "apc" becomes "APC" and later code
  // sees only the upper-case form.
  group->add_option("--mode", options->mode, "APC or NAC, in any case; see Formats below")
      ->type_name("MODE")
      ->transform(CLI::IsMember({"APC", "NAC"}, CLI::ignore_case).description(""));
  // There is no ignore_case here, so "CSV" is refused and only the lower-case names pass.
  group->add_option("--format", options->format, "Input format, jsonl or csv; see Formats below")
      ->type_name("FORMAT")
      ->check(CLI::IsMember({"jsonl", "csv"}).description(""));
  group->add_option("-j,--jobs", options->jobs, "Grouping threads, 1 to 4096 (default: all cores)")
      ->type_name("N")
      ->check(CLI::Range(1u, 4096u).description(""));
  AddGroupOutputOptions(*group, options->out);
  AddGroupInputOptions(*group, options->in);
  // Without a leading dash the name makes this a positional option, and the vector collects each
  // file named. RunGroup turns an empty vector into "-".
  group->add_option("INPUT", options->inputs, "Input files; - or none reads standard input")
      ->type_name("FILE");
  group->footer(std::string(kGroupExamples) + kGroupFooter + "\n\n" + kGroupInputHelp + "\n\n" +
                kDataKeyHelp);
  // Parsing only stores the handler; the grouping starts when the caller invokes it. `run` is
  // captured by reference and must outlive the parse, while `options` and `services` are copied
  // into the handler.
  group->callback([&run, options, services] {
    run = [options, services] {
      try {
        return RunGroup(*options, services);
      } catch (const std::exception& error) {
        // An exception that escapes RunGroup becomes a message and status 2 instead of ending the
        // program abruptly.
        std::fprintf(stderr, "kelda group: %s\n", error.what());
        return kUsageOrDataError;
      }
    };
  });
}

}  // namespace

// Both subcommands share the one `run`, which the callback of the chosen one sets, and both
// receive the same data folder services.
void RegisterGroupCommands(CLI::App& app, Handler& run, const DataFolderServices& services) {
  RegisterGroup(app, run, services);
  RegisterSchemaCommand(app, run, services);
}

}  // namespace kelda_tool
