// kelda_bench: every benchmark of the plug-in in one run, then the ratios
// that matter, as a Markdown table for RESULTS.md.
//
//   kelda_bench --release DIR [--workload FILE] [--kelda PROGRAM]
//               [--spells-in-memory N] [benchmark options]
//   kelda_bench --measure-memory DIR     (used by the run itself)
//
// DIR is a folder written by kelda_bench_generate; the workload defaults to
// DIR/workload.jsonl.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_settings.h"
#include "kelda/kelda_2223.h"

namespace {

// Remembers each run's time per iteration and rates, and prints as usual.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  // Plain text, for pasting into RESULTS.md.
  RecordingReporter() : ConsoleReporter(OO_Tabular) {}

  // The zeros are what a run reports for a counter it never set, so a reader cannot tell "not
  // measured" from a measured zero.
  struct Figures {
    double secondsPerIteration = 0;
    double cpuSecondsPerIteration = 0;  // summed over threads
    double itemsPerSecond = 0;
    double bytesPerSecond = 0;
    double allocationsPerCall = 0;
    bool skipped = false;
  };

  // The figures are stored before the base class prints, so the console output stays the library's
  // own while PrintRatios can look the runs up afterwards. The key is the full benchmark name with
  // its suffixes; a later run of the same name replaces the earlier one.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      Figures figures;
      figures.skipped = run.error_occurred;
      // A run skipped before its first iteration has a count of zero; the guard avoids dividing by
      // it and leaves both times at 0.
      if (run.iterations > 0) {
        figures.secondsPerIteration =
            run.real_accumulated_time / static_cast<double>(run.iterations);
        figures.cpuSecondsPerIteration =
            run.cpu_accumulated_time / static_cast<double>(run.iterations);
      }
      // The library has already turned this counter into a rate per second when the reporter sees
      // it. It exists only if the benchmark set its items processed, hence the lookup instead of
      // indexing.
      auto items = run.counters.find("items_per_second");
      if (items != run.counters.end()) figures.itemsPerSecond = items->second.value;
      auto bytes = run.counters.find("bytes_per_second");
      if (bytes != run.counters.end()) figures.bytesPerSecond = bytes->second.value;
      auto allocations = run.counters.find("allocs_per_call");
      if (allocations != run.counters.end()) figures.allocationsPerCall = allocations->second.value;
      figures_[run.benchmark_name()] = figures;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // The run named `name`, or whose name starts with `name` and a "/".
  const Figures* Find(const std::string& name) const {
    // In the sorted map the first key not less than `name` is either `name` itself or the place
    // where its longer forms begin. Find("BM_KeldaGroup/1") lands on
    // "BM_KeldaGroup/1/iterations:1/manual_time": the first 16 characters equal the name plus "/",
    // so it matches. Including the "/" in the comparison keeps a name such as "BM_KeldaGroup/16"
    // from passing for it.
    auto found = figures_.lower_bound(name);
    if (found == figures_.end()) return nullptr;
    bool matches =
        found->first == name || found->first.compare(0, name.size() + 1, name + "/") == 0;
    // A skipped run counts as absent, so callers need only test for null and leave out the row.
    return matches && !found->second.skipped ? &found->second : nullptr;
  }

 private:
  std::map<std::string, Figures> figures_;
};

// Resident set size figures of this process, in KiB, from /proc/self/status.
long StatusKib(const char* key) {
  // The file is opened anew on each call, so the figure is the one at that moment. A key that is
  // not found, or a file that cannot be opened, gives -1.
  std::ifstream status("/proc/self/status");
  std::string line;
  std::size_t length = std::strlen(key);
  while (std::getline(status, line)) {
    // `length + 1` steps over the key and its colon; atol then skips the blanks and stops at the
    // unit, so "VmRSS:   1234 kB" gives 1234.
    if (line.compare(0, length, key) == 0) return std::atol(line.c_str() + length + 1);
  }
  return -1;
}

// Runs in a process of its own, started by PrintRatios, because VmHWM is the highest resident size
// since the process began: in the benchmark process it would include the buffers of the
// benchmarks. The line printed here is read back there with fscanf, so the order of the four
// numbers must stay the same in both places.
int MeasureMemory(const std::string& release) {
  long before = StatusKib("VmRSS");
  bool prepared = CS_Prepare(release.c_str());
  long peak = StatusKib("VmHWM");
  long after = StatusKib("VmRSS");
  std::printf("%d %ld %ld %ld\n", prepared ? 1 : 0, before, peak, after);
  return prepared ? 0 : 1;
}

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

// A row appears only when the runs it compares were made and not skipped, so a filtered run prints
// a shorter table. Throughput ratios are better when higher, time ratios when lower, which is why
// the comparisons in the verdicts point both ways.
void PrintRatios(const RecordingReporter& reporter, const std::string& self,
                 const std::string& release) {
  std::printf("\n## Ratios\n\n| measure | figure | target | verdict |\n|---|---|---|---|\n");
  const auto* ours = reporter.Find("BM_BlowfishDecipher");
  const auto* blocks = reporter.Find("BM_OpenSslBfEcbBlocks");
  const auto* evp = reporter.Find("BM_OpenSslBfEcbEvp");
  if (ours != nullptr && (blocks != nullptr || evp != nullptr)) {
    // An OpenSSL variant that did not run counts as 0 and loses to the other. With 100 and 120
    // MB/s for OpenSSL and 150 for the plug-in, best is 120 and the ratio 1.25.
    double best = std::max(blocks ? blocks->bytesPerSecond : 0.0, evp ? evp->bytesPerSecond : 0.0);
    double ratio = ours->bytesPerSecond / best;
    std::printf(
        "| Blowfish decipher / fastest OpenSSL BF-ECB (throughput) | %.2fx | >= 1.0x | %s |\n",
        ratio, Verdict(ratio >= 1.0));
  }
  const auto* prepare = reporter.Find("BM_Prepare");
  // CS_Prepare is set against two floors, each giving its own row; if one is absent, `continue`
  // still lets the other be printed.
  for (const char* floorName : {"BM_DecipherAndSplitRows", "BM_DecipherAndSplitCells"}) {
    const auto* split = reporter.Find(floorName);
    if (prepare == nullptr || split == nullptr) continue;
    double ratio = prepare->secondsPerIteration / split->secondsPerIteration;
    std::printf(
        "| CS_Prepare / decipher and split %s (time) | %.2fx | <= 1.8x (goal 1.5x) | %s |\n",
        std::string(floorName) == "BM_DecipherAndSplitRows" ? "rows" : "cells", ratio,
        Verdict(ratio <= 1.8));
  }
  // These strings are the last part of the benchmark names, so they must match the names the
  // benchmarks were registered under, or the row silently disappears.
  for (const char* kind : {"apc", "nac", "all"}) {
    const auto* process = reporter.Find(std::string("BM_Process/") + kind);
    const auto* floor = reporter.Find(std::string("BM_ParseAndWriteFloor/") + kind);
    if (process == nullptr || floor == nullptr) continue;
    double ratio = process->secondsPerIteration / floor->secondsPerIteration;
    std::printf(
        "| CS_Process / RapidJSON DOM parse and write (time per spell, %s) | %.2fx | <= 1.5x | %s "
        "|\n",
        kind, ratio, Verdict(ratio <= 1.5));
  }
  for (const char* kind : {"apc", "nac"}) {
    const auto* allocations = reporter.Find(std::string("BM_ProcessAllocations/") + kind);
    if (allocations == nullptr) continue;
    // The verdict tests the exact average, not the rounded one shown: 0.04 allocations per call
    // prints as 0.0 and is still a miss.
    std::printf("| heap allocations per CS_Process call after warm-up (%s) | %.1f | 0 | %s |\n",
                kind, allocations->allocationsPerCall,
                Verdict(allocations->allocationsPerCall == 0));
  }
  // "real_time" and "threads:N" are suffixes the library adds to the name for wall-clock timing
  // and the thread count; a change to how the benchmark is registered changes the names to look
  // for.
  const auto* oneCaller = reporter.Find("BM_ProcessThreads/real_time/threads:1");
  const auto* eightCallers = reporter.Find("BM_ProcessThreads/real_time/threads:8");
  if (oneCaller != nullptr && eightCallers != nullptr) {
    double speedup = eightCallers->itemsPerSecond / oneCaller->itemsPerSecond;
    std::printf(
        "| CS_Process from 8 threads / 1 thread, in one process (spells/s) | %.2fx | "
        ">= 6.4x | %s |\n",
        speedup, Verdict(speedup >= 6.4));
    // What eight threads would give with eight cores to themselves: the
    // work per spell grows only by what the threads cost each other.
    double efficiency = oneCaller->cpuSecondsPerIteration / eightCallers->cpuSecondsPerIteration;
    // CPU time does not grow when threads merely wait for a core, so this figure is useful on a
    // machine with fewer than eight. With 10 us per spell on one thread and 12.5 us on eight, the
    // efficiency is 0.80 and the projected speed-up 6.4x.
    std::printf(
        "| CS_Process CPU time per spell, 1 thread / 8 threads (x 8: the speed-up with 8 "
        "idle cores) | %.2f (%.1fx) | >= 0.8 | %s |\n",
        efficiency, 8 * efficiency, Verdict(efficiency >= 0.8));
  }
  const auto* single = reporter.Find("BM_KeldaGroup/1");
  // hardware_concurrency may return 0 when the count is unknown; taking 1 then withholds the
  // verdict from the rows below.
  unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  if (single != nullptr) {
    for (int threads : {2, 4, 8}) {
      const auto* run =
          reporter.Find("BM_KeldaGroup/" + std::to_string(threads) + "/iterations:1/manual_time");
      if (run == nullptr) continue;
      double speedup = run->itemsPerSecond / single->itemsPerSecond;
      // With more threads than cores the target cannot fairly be asked for, so the speed-up is
      // printed without a verdict. On four cores, 2 and 4 threads are judged against 1.6x and
      // 3.2x, while 8 is only shown.
      bool applies = static_cast<unsigned>(threads) <= cores;
      std::printf("| kelda group, %d threads / 1 thread (spells/s) | %.2fx | >= %.1fx | %s |\n",
                  threads, speedup, 0.8 * threads,
                  applies ? Verdict(speedup >= 0.8 * threads) : "more threads than cores");
    }
  }

  // Runs this same program again through the shell; the single quotes keep paths with spaces in
  // one piece.
  std::string command = "'" + self + "' --measure-memory '" + release + "'";
  std::FILE* child = popen(command.c_str(), "r");
  int prepared = 0;
  long before = 0, peak = 0, after = 0;
  // The row needs all four numbers and a first number of 1: a child that failed to start properly
  // or to prepare the release leaves the table without it. The sizes arrive in KiB, so 1536000 is
  // shown as 1500 MiB.
  if (child != nullptr &&
      std::fscanf(child, "%d %ld %ld %ld", &prepared, &before, &peak, &after) == 4 &&
      prepared == 1) {
    double peakMib = static_cast<double>(peak) / 1024.0;
    std::printf(
        "| peak resident memory of a process after CS_Prepare | %.0f MiB (%.0f MiB before, "
        "%.0f MiB after) | < 2048 MiB (32-bit process) | %s |\n",
        peakMib, static_cast<double>(before) / 1024.0, static_cast<double>(after) / 1024.0,
        Verdict(peakMib < 2048.0));
  }
  // Closes the pipe and waits for the child to end, whether or not its line could be read.
  if (child != nullptr) pclose(child);
}

}  // namespace

int main(int argc, char** argv) {
  auto& settings = kelda_bench::Settings();
#ifdef KELDA_TOOL_PATH
  // The path built in is only a default: it is set before the arguments are read, so --kelda
  // replaces it.
  settings.kelda = KELDA_TOOL_PATH;
#endif
  // Arguments not recognised here are gathered for the benchmark library, which expects the
  // program name in first place.
  std::vector<char*> rest{argv[0]};
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // One of this program's own options given last, without a value, fails its test below and goes
    // to the library with the rest.
    bool hasValue = i + 1 < argc;
    // Returns before the library is initialised or a benchmark runs, so the memory measured is
    // that of CS_Prepare in an otherwise fresh process.
    if (arg == "--measure-memory" && hasValue) {
      std::string release = argv[++i];
      if (release.back() != '/') release += '/';
      return MeasureMemory(release);
    } else if (arg == "--release" && hasValue) {
      settings.release = argv[++i];
    } else if (arg == "--workload" && hasValue) {
      settings.workload = argv[++i];
    } else if (arg == "--kelda" && hasValue) {
      settings.kelda = argv[++i];
    } else if (arg == "--spells-in-memory" && hasValue) {
      settings.spellsInMemory = std::atoi(argv[++i]);
    } else {
      rest.push_back(argv[i]);
    }
  }
  if (settings.release.empty()) {
    std::fprintf(stderr,
                 "usage: kelda_bench --release DIR [--workload FILE] [--kelda PROGRAM] "
                 "[--spells-in-memory N] [benchmark options]\n");
    return 2;
  }
  // The slash must be there before the default workload path is joined on: "data" becomes "data/",
  // then "data/workload.jsonl".
  if (settings.release.back() != '/') settings.release += '/';
  if (settings.workload.empty()) settings.workload = settings.release + "workload.jsonl";

  int restCount = static_cast<int>(rest.size());
  benchmark::Initialize(&restCount, rest.data());
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The ratios need the figures the reporter gathered, so this follows the run; argv[0] is how the
  // memory measurement starts the program again.
  PrintRatios(reporter, argv[0], settings.release);
  benchmark::Shutdown();
  return 0;
}
