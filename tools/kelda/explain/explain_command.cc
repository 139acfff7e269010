// `kelda explain`: groups one request with the plug-in's own code and a
// trace, prints what each step did, and checks the response against the
// loaded plug-in's CS_Process.
#include "explain_command.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "explain_report.h"
#include "explained_request.h"
#include "extract_spell.h"
#include "group_data_folder.h"
#include "group_pipeline.h"
#include "group_plugin_host.h"
#include "platform.h"
#include "plugin/prepared_release.h"
#include "refdata/reference_data.h"
#include "rule_key_report.h"
#include "rules/evaluation_trace.h"

namespace kelda_tool {
namespace {

// One exit code for bad usage, unreadable input, a folder that does not load and an unknown rule
// key.
constexpr int kUsageOrDataError = 2;
constexpr const char* kCommand = "kelda explain";

// Shown in the help below the examples. It states the exit codes and the order of the output, so
// it has to change together with RunExplain and RunRule.
constexpr const char* kExplainFooter =
    "Groups one request (a JSON object as CS_Process takes it, from REQUEST or standard\n"
    "input) and prints, per episode in the order the mode works: validation and the errors\n"
    "it added, DGVP, every rule key whose gate held with the condition and code that made\n"
    "it hold, the outputs tried, the dominance choice, the NPoC and output-code mappings,\n"
    "then the spell's own choice and the response, byte for byte what CS_Process answers.\n"
    "--mode replaces the request's \"Group\", as in kelda group. --why-not SL lists every\n"
    "rule key that can produce SL and the first condition that failed, or the dominance\n"
    "comparison SL lost. --rule KEY prints a rule key as the loader understood it: gates,\n"
    "outputs, conditions with their lists and windows, and the RuleDefs rows their cells\n"
    "came from (empty cells carry the previous row's value); on a folder that does not load,\n"
    "as far as loading went. --spell ID EXTRACT explains spell ID of a CSV or JSON-lines\n"
    "extract, read as kelda group reads it (format, mode and column mapping; a CSV spell's\n"
    "rows wherever they stand). --json prints one JSON object instead.\n"
    "Exit codes: 0 explained, 2 usage or data errors.\n";

// Filled while the command line is parsed and read once the stored handler runs. An empty string
// means the option was not given; `spell` is either empty or holds exactly two entries.
struct ExplainOptions {
  std::string dataDir;
  std::string mode;
  std::string whyNot;
  std::string rule;
  std::vector<std::string> spell;  // ID EXTRACT
  std::string input = "-";
  bool json = false;
};

// Appends to `text` without clearing it, so callers pass an empty string. After a false result it
// may hold the part read before the error.
bool ReadWhole(const std::string& path, std::string& text) {
  std::FILE* file = path == "-" ? stdin : OpenFile(path, "rb");
  if (file == nullptr) return false;
  char chunk[65536];
  size_t read = 0;
  while ((read = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, read);
  // fread returns 0 at the end of the file and on an error alike; ferror tells them apart and must
  // be asked before the file is closed.
  const bool ok = std::ferror(file) == 0;
  // Standard input was not opened here, so it is left open.
  if (file != stdin) std::fclose(file);
  return ok;
}

// The data key the plug-in itself reads at CS_Prepare.
std::string PluginDataKey() {
  const char* key = std::getenv("KELDA_DATA_KEY");
  // A variable that is set but empty counts as not set. Both RunRule and RunExplain take their key
  // from here, so they decipher a folder alike.
  return key != nullptr && key[0] != '\0' ? key : kelda::kDefaultDataKey;
}

// The plug-in's own answer; warns when it differs from the traced one (a
// Windows tool may sit beside a DLL of another build).
void CompareWithPlugin(const std::string& directory, const std::string& request,
                       const std::string& response) {
  // Runs after the explanation has been printed and only ever writes warnings: neither a failed
  // preparation nor a different answer changes the exit code.
  if (!PreparePlugin(directory)) {
    std::fprintf(stderr,
                 "%s: warning: the plug-in did not prepare, so its answer was not compared\n",
                 kCommand);
    return;
  }
  std::vector<char> buffer;
  const size_t length = GroupRequest(request.c_str(), buffer);
  // Built from the returned length rather than up to a terminator, so the comparison covers every
  // byte of the answer.
  if (std::string(buffer.data(), length) != response) {
    std::fprintf(stderr,
                 "%s: warning: the plug-in's CS_Process answered differently; the tool and "
                 "the plug-in are different builds. The plug-in answered:\n%.*s\n",
                 kCommand, static_cast<int>(length), buffer.data());
  }
}

// What a status of a load that did not succeed means, for the --rule text.
const char* LoadFailure(kelda::LoadStatus status) {
  // There is no default, so a compiler can point out a status that was added and not handled.
  // Loaded has no failure text and ends in the empty string.
  switch (status) {
    case kelda::LoadStatus::FileNotOpened:
      return "a data file could not be opened";
    case kelda::LoadStatus::ListMissing:
      return "a rule condition names a list that is not in Lists.csv.enc";
    case kelda::LoadStatus::RuleMissing:
      return "a rule-set row names a rule that is not in RuleDefs.csv.enc";
    case kelda::LoadStatus::Loaded:
      break;
  }
  return "";
}

// Looks at the rule tables only, so it needs no request, no trace hooks and no prepared plug-in. A
// failed load does not end it: a note goes first and the key is then looked up in whatever was
// loaded. The result is 0 as soon as the key is found, even if the folder as a whole did not load.
int RunRule(const ExplainOptions& options) {
  kelda::ReferenceData data;
  // The key has to be in place before Load, which reads the enciphered files with it.
  data.dataKey = PluginDataKey();
  kelda::LoadReport report;
  const kelda::LoadResult loaded = data.Load(WithTrailingSeparator(options.dataDir), &report);
  std::vector<TraceNode> nodes;
  if (!loaded.ok()) {
    TraceNode note{"load",
                   std::string("the folder does not load: ") + LoadFailure(loaded.status) +
                       "; shown as far as loading went",
                   {}};
    for (const kelda::FileReport& file : report.files) {
      if (file.end == kelda::FileEnd::ReferenceError || file.end == kelda::FileEnd::NotOpened) {
        note.children.push_back(TraceNode{
            "load",
            file.fileName + (file.end == kelda::FileEnd::NotOpened
                                 ? ": not opened"
                                 : ": loading ended at line " + std::to_string(file.stopLine)),
            {}});
      }
    }
    nodes.push_back(std::move(note));
  }
  std::vector<TraceNode> rule = DescribeRuleKey(data, report, options.rule);
  // Taken before the "in no rule set" node is added, since `rule` is never empty after that.
  const bool found = !rule.empty();
  if (!found) {
    rule.push_back(TraceNode{"rule", "rule key " + options.rule + " is in no rule set", {}});
  }
  nodes.insert(nodes.end(), rule.begin(), rule.end());
  // There is no grouping here, so the JSON has an empty mode and response, and the null pointer
  // leaves "whyNot" out.
  const std::string out = options.json ? RenderJson("", nodes, nullptr, "") : RenderText(nodes);
  std::fwrite(out.data(), 1, out.size(), stdout);
  return found ? 0 : kUsageOrDataError;
}

int RunExplain(const ExplainOptions& options, const DataFolderDiagnoser& diagnose) {
  // Comes before the test for trace hooks, so --rule also works in a build without them.
  if (!options.rule.empty()) return RunRule(options);
  if (!kelda::kTraceHooksBuilt) {
    std::fprintf(stderr, "%s: this build has no trace hooks (KELDA_TRACE_HOOKS=OFF)\n", kCommand);
    return kUsageOrDataError;
  }
  std::string request;
  if (options.spell.size() == 2) {
    // The extract is read against the plug-in's schema, as `kelda group` reads it.
    if (!PreparePlugin(options.dataDir)) {
      ReportDataFolderProblem(kCommand, options.dataDir, diagnose);
      return kUsageOrDataError;
    }
    std::string error;
    // The schema is asked for after the plug-in has prepared. The mode goes in here, because
    // WithGroup is applied only to a request that was read whole.
    if (!SpellRequestFromExtract(options.spell[1], options.spell[0], options.mode, SchemaText(),
                                 request, error)) {
      std::fprintf(stderr, "%s: %s\n", kCommand, error.c_str());
      return kUsageOrDataError;
    }
  } else {
    if (!ReadWhole(options.input, request)) {
      std::fprintf(stderr, "%s: cannot read %s\n", kCommand, options.input.c_str());
      return kUsageOrDataError;
    }
    // Drops the line end that files and pipes usually carry: a request ending in "}\r\n" loses two
    // characters. Other trailing white space stays. The trace and the plug-in both get this
    // trimmed text, so their answers can be compared.
    while (!request.empty() && (request.back() == '\n' || request.back() == '\r')) {
      request.pop_back();
    }
    if (!options.mode.empty()) request = WithGroup(request, options.mode);
  }

  auto release = std::make_unique<kelda::PreparedRelease>();
  release->referenceData.dataKey = PluginDataKey();
  const std::string directory = WithTrailingSeparator(options.dataDir);
  // A second, traced release is loaded in the tool itself, apart from the plug-in that
  // CompareWithPlugin prepares.
  if (!release->LoadAndPrepare(directory)) {
    ReportDataFolderProblem(kCommand, options.dataDir, diagnose);
    return kUsageOrDataError;
  }

  // The request is grouped once; the explanation, the why-not part and the response all come from
  // this one trace.
  const ExplainedRequest explained = ExplainRequest(*release, release->referenceData, request);
  const std::vector<TraceNode> nodes = ExplanationOf(*explained.trace);
  std::vector<TraceNode> whyNot;
  if (!options.whyNot.empty()) whyNot = WhyNot(*explained.trace, options.whyNot).nodes;

  std::string out;
  if (options.json) {
    // "whyNot" is absent from the JSON when it was not asked for, rather than present and empty.
    out = RenderJson(explained.trace->mode(), nodes, options.whyNot.empty() ? nullptr : &whyNot,
                     explained.response);
  } else {
    out = RenderText(nodes);
    if (!whyNot.empty()) out += RenderText(whyNot);
    out += "response\n" + explained.response + "\n";
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  // Flushed before the comparison, so that a warning on standard error follows the explanation
  // when both go to one terminal.
  std::fflush(stdout);
  CompareWithPlugin(options.dataDir, request, explained.response);
  return 0;
}

}  // namespace

void RegisterExplainCommand(CLI::App& app, Handler& run, const DataFolderDiagnoser& diagnose) {
  // Shared because parsing and the handler both happen after this function has returned. CLI11
  // keeps references to the fields, and the callback's copy of the pointer keeps them alive.
  auto options = std::make_shared<ExplainOptions>();
  CLI::App* explain =
      app.add_subcommand("explain", "Show how one request is grouped, step by step");
  explain->add_option("--data", options->dataDir, "Folder holding the six enciphered data files")
      ->required()
      ->type_name("DIR");
  // The transform replaces the input with the listed spelling, so "apc" arrives as "APC"; any
  // other word is a usage error.
  explain
      ->add_option("--mode", options->mode,
                   "Grouping mode, APC or NAC in any case, replacing the request's \"Group\"")
      ->type_name("MODE")
      ->transform(CLI::IsMember({"APC", "NAC"}, CLI::ignore_case).description(""));
  explain->add_option("--why-not", options->whyNot, "Why the request did not get service line SL")
      ->type_name("SL");
  explain
      ->add_option("--spell", options->spell,
                   "Explain spell ID of a CSV or JSON-lines extract, read as kelda group reads it")
      ->expected(2)
      ->type_name("ID EXTRACT");
  explain->add_option("--rule", options->rule, "Print rule key KEY as the loader understood it")
      ->type_name("KEY");
  explain->add_flag("--json", options->json, "One JSON object instead of the text");
  explain->add_option("REQUEST", options->input, "Request file; - or none reads standard input")
      ->type_name("FILE");
  explain->footer(std::string("Examples:\n"
                              "  kelda explain --data DIR request.json\n"
                              "  kelda explain --data DIR --why-not SL09B request.json\n"
                              "  kelda explain --data DIR --spell S0002 episodes.csv\n\n") +
                  kExplainFooter);
  // Parsing only stores the work in `run`, and the caller starts it later. `run` is held by
  // reference and must outlive the parse, while `options` and `diagnose` are copied.
  explain->callback([&run, options, diagnose] {
    run = [options, diagnose] {
      // Turns an exception from loading or grouping into a message and exit code 2 instead of
      // ending the process.
      try {
        return RunExplain(*options, diagnose);
      } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", kCommand, error.what());
        return kUsageOrDataError;
      }
    };
  });
}

}  // namespace kelda_tool
