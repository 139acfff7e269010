#ifndef KELDA_BENCH_BENCH_SETTINGS_H_
#define KELDA_BENCH_BENCH_SETTINGS_H_

#include <cstddef>
#include <string>
#include <vector>

namespace kelda_bench {

// What the benchmarks run on, set once by main before any benchmark runs.
struct BenchSettings {
  std::string release;   // enciphered release folder, with its trailing separator
  std::string workload;  // JSON-lines workload
  std::string kelda;     // the kelda program
  int spellsInMemory = 20000;
};

BenchSettings& Settings();

// The first `count` requests of the workload.
const std::vector<std::string>& WorkloadRequests();

enum class SpellKind { kAll, kApc, kNac };

// The indexes into WorkloadRequests of the requests of one kind, by their
// "Group" (the generator writes it first).
const std::vector<std::size_t>& WorkloadSpellsOf(SpellKind kind);

// CS_Prepare on the release once per process; false when it fails.
bool PrepareOnce();

}  // namespace kelda_bench

#endif  // KELDA_BENCH_BENCH_SETTINGS_H_
