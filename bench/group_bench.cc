// `kelda group` on the whole workload with 1, 2, 4 and 8 threads: the real
// program, output discarded, timed from outside. Start-up and CS_Prepare are
// not grouping: the same command on an empty input is timed too and its time
// taken off, so the figure is the rate of grouping proper.
//
// Then the tool's own work per spell, on one thread, each beside what it
// replaced: looking at a request that goes as it is (a SAX scan against a
// document of the line and a second reader for its "Group"), and counting a
// response for the summary (a SAX pass in place against a document).
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include "bench_settings.h"
#ifdef KELDA_BENCH_TOOL_HOST
#include "group_json_request.h"
#include "group_mode_schema.h"
#include "group_plugin_host.h"
#include "group_request_mode.h"
#include "group_response_counter.h"
#include "group_summary.h"
#endif

namespace {

int64_t WorkloadSpells() {
  static const int64_t count = [] {
    std::ifstream in(kelda_bench::Settings().workload);
    std::string line;
    int64_t lines = 0;
    while (std::getline(in, line)) lines += line.empty() ? 0 : 1;
    return lines;
  }();
  return count;
}

bool TimeCommand(const std::string& command, double& seconds) {
  auto start = std::chrono::steady_clock::now();
  int status = std::system(command.c_str());
  seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return status == 0;
}

void BM_KeldaGroup(benchmark::State& state) {
  const auto& settings = kelda_bench::Settings();
  if (settings.kelda.empty()) {
    state.SkipWithError("no kelda program given (--kelda)");
    return;
  }
  std::string command = "'" + settings.kelda + "' group -q --data '" + settings.release + "' -j " +
                        std::to_string(state.range(0)) + " -o /dev/null ";
  for (auto _ : state) {
    // Start-up varies by a tenth of a second from run to run: the fastest
    // of three is taken.
    double startUp = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
      double seconds = 0;
      if (!TimeCommand(command + "/dev/null", seconds)) {
        state.SkipWithError("kelda group failed");
        return;
      }
      if (attempt == 0 || seconds < startUp) startUp = seconds;
    }
    double whole = 0;
    if (!TimeCommand(command + "'" + settings.workload + "'", whole)) {
      state.SkipWithError("kelda group failed");
      return;
    }
    state.SetIterationTime(whole - startUp);
    state.counters["startup_s"] = startUp;
    state.counters["whole_s"] = whole;
  }
  state.SetItemsProcessed(state.iterations() * WorkloadSpells());
}
BENCHMARK(BM_KeldaGroup)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

#ifdef KELDA_BENCH_TOOL_HOST
const kelda_tool::GroupSchema* PluginSchema() {
  static const kelda_tool::GroupSchema* schema = []() -> const kelda_tool::GroupSchema* {
    static kelda_tool::GroupSchema read;
    std::string error;
    if (!kelda_bench::PrepareOnce() ||
        !kelda_tool::GroupSchema::Read(kelda_tool::SchemaText(), read, error)) {
      return nullptr;
    }
    return &read;
  }();
  return schema;
}

// A request as `kelda group` looks at it before CS_Process, without
// --mode, --coerce or --normalise. "scan": the SAX pass, which also reads
// the facts the summary needs. "document": each line parsed into a
// document and its fields walked (the path of a line rewritten by
// --coerce; as the tool did for every line before), with a second reader
// for its "Group".
void BM_GroupRequestLook(benchmark::State& state, bool scan) {
  const kelda_tool::GroupSchema* schema = PluginSchema();
  if (schema == nullptr) {
    state.SkipWithError("CS_Prepare failed on the release");
    return;
  }
  kelda_tool::JsonRequestPreparer::Settings settings;
  settings.coerce = !scan;
  const kelda_tool::JsonRequestPreparer preparer(*schema, settings);
  kelda_tool::JsonRequestPreparer::Workspace workspace;
  const auto& requests = kelda_bench::WorkloadRequests();
  const std::string name = "workload.jsonl";
  std::string rewritten;
  std::string refusal;
  kelda_tool::InputNotes notes;
  std::size_t next = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string& line = requests[next];
    const auto outcome = preparer.Prepare(line, 0, name, rewritten, refusal, notes, workspace);
    if (scan) {
      benchmark::DoNotOptimize(workspace.facts());
    } else {
      benchmark::DoNotOptimize(kelda_tool::ReadRequestFacts(line, false));
    }
    benchmark::DoNotOptimize(outcome);
    bytes += line.size();
    if (++next == requests.size()) next = 0;
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK_CAPTURE(BM_GroupRequestLook, scan, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GroupRequestLook, document, false)->Unit(benchmark::kMicrosecond);

// The plug-in's responses to the workload's requests, once.
const std::vector<std::string>& WorkloadResponses() {
  static const std::vector<std::string> responses = [] {
    std::vector<std::string> texts;
    std::vector<char> buffer;
    for (const std::string& request : kelda_bench::WorkloadRequests()) {
      const std::size_t length = kelda_tool::GroupRequest(request.c_str(), buffer);
      texts.emplace_back(buffer.data(), length);
    }
    return texts;
  }();
  return responses;
}

using ArenaDocument =
    rapidjson::GenericDocument<rapidjson::UTF8<>, rapidjson::MemoryPoolAllocator<>,
                               rapidjson::MemoryPoolAllocator<>>;

// A response counted for the summary. Both copy it first (each pass
// rewrites the text in place), as the tool counts out of its own buffer.
// "sax": ResponseCounter. "document": the response parsed in place into a
// document on stack blocks of 16 KiB and 2 KiB, then walked, as the tool
// did before.
void BM_GroupResponseCount(benchmark::State& state, bool sax) {
  if (!kelda_bench::PrepareOnce()) {
    state.SkipWithError("CS_Prepare failed on the release");
    return;
  }
  const auto& responses = WorkloadResponses();
  const auto& requests = kelda_bench::WorkloadRequests();
  std::vector<std::string> modes;
  modes.reserve(requests.size());
  for (const std::string& request : requests) {
    modes.push_back(kelda_tool::ReadRequestFacts(request, false).group);
  }
  std::vector<char> text;
  kelda_tool::ResponseCounter counter;
  kelda_tool::GroupSummary summary;
  std::size_t next = 0;
  for (auto _ : state) {
    const std::string& response = responses[next];
    text.assign(response.c_str(), response.c_str() + response.size() + 1);
    if (sax) {
      counter.Count(text.data(), modes[next], summary);
    } else {
      char valueArena[16 * 1024];
      char parseArena[2 * 1024];
      rapidjson::MemoryPoolAllocator<> values(valueArena, sizeof valueArena);
      rapidjson::MemoryPoolAllocator<> parse(parseArena, sizeof parseArena);
      ArenaDocument document(&values, sizeof parseArena, &parse);
      document.ParseInsitu(text.data());
      if (document.HasParseError()) document.SetObject();
      summary.CountResponse(document, modes[next]);
    }
    if (++next == responses.size()) next = 0;
  }
  benchmark::DoNotOptimize(summary.spells);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_GroupResponseCount, sax, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GroupResponseCount, document, false)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
