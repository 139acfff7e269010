/*
 * Holds the state the benchmarks share: the settings, the workload's requests in memory, their
 * indexes by group, and the prepared release. Each is a function-local static, built on first use
 * and kept until the process ends. Settings must therefore be filled in before the first call to
 * the others; later changes have no effect on what they already hold.
 */
#include "bench_settings.h"

#include <fstream>

#include "kelda/kelda_2223.h"

namespace kelda_bench {

BenchSettings& Settings() {
  static BenchSettings settings;
  return settings;
}

const std::vector<std::string>& WorkloadRequests() {
  static const std::vector<std::string> requests = [] {
    std::vector<std::string> lines;
    std::ifstream in(Settings().workload);
    std::string line;
    // The limit is tested before reading, and blank lines do not count towards it. A file that
    // cannot be opened gives an empty list.
    while (static_cast<int>(lines.size()) < Settings().spellsInMemory && std::getline(in, line)) {
      if (!line.empty()) lines.push_back(line);
    }
    return lines;
  }();
  return requests;
}

const std::vector<std::size_t>& WorkloadSpellsOf(SpellKind kind) {
  static const std::vector<std::vector<std::size_t>> byKind = [] {
    std::vector<std::vector<std::size_t>> spells(3);
    const auto& requests = WorkloadRequests();
    for (std::size_t i = 0; i < requests.size(); ++i) {
      spells[static_cast<std::size_t>(SpellKind::kAll)].push_back(i);
      // The prefix is exactly 15 characters, so spacing or field order that differs leaves a
      // request under kAll only.
      if (requests[i].compare(0, 15, R"({"Group":"APC",)") == 0) {
        spells[static_cast<std::size_t>(SpellKind::kApc)].push_back(i);
      } else if (requests[i].compare(0, 15, R"({"Group":"NAC",)") == 0) {
        spells[static_cast<std::size_t>(SpellKind::kNac)].push_back(i);
      }
    }
    return spells;
  }();
  return byKind[static_cast<std::size_t>(kind)];
}

bool PrepareOnce() {
  // A failure is remembered too: later calls return false without trying again.
  static const bool prepared = CS_Prepare(Settings().release.c_str());
  return prepared;
}

}  // namespace kelda_bench
