// `kelda group` on the whole workload with 1, 2, 4 and 8 threads: the real
// program, output discarded, timed from outside. Start-up and CS_Prepare are
// not grouping: the same command on an empty input is timed too and its time
// taken off, so the figure is the rate of grouping proper.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "bench_settings.h"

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

}  // namespace
