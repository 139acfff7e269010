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
    while (static_cast<int>(lines.size()) < Settings().spellsInMemory && std::getline(in, line)) {
      if (!line.empty()) lines.push_back(line);
    }
    return lines;
  }();
  return requests;
}

bool PrepareOnce() {
  static const bool prepared = CS_Prepare(Settings().release.c_str());
  return prepared;
}

}  // namespace kelda_bench
