// kelda_bench_process_workload RELEASE WORKLOAD [SPELLS]: prepares the
// plug-in once on RELEASE (a folder, with its trailing separator), then
// answers the first SPELLS requests of WORKLOAD (JSON lines; default all)
// once each. A fixed amount of work, so that an instruction count under a
// simulator (bench/trace_hooks.sh) compares two builds exactly.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "kelda/kelda_2223.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: kelda_bench_process_workload RELEASE WORKLOAD [SPELLS]\n");
    return 2;
  }
  const long limit = argc > 3 ? std::atol(argv[3]) : -1;
  if (!CS_Prepare(argv[1])) {
    std::fprintf(stderr, "CS_Prepare failed on %s\n", argv[1]);
    return 2;
  }
  std::ifstream workload(argv[2]);
  std::vector<char> buffer(1 << 20);
  std::string line;
  unsigned long long bytes = 0;
  for (long count = 0; (limit < 0 || count < limit) && std::getline(workload, line); ++count) {
    bytes += CS_Process(0, line.c_str(), buffer.data(), static_cast<uint32_t>(buffer.size()));
  }
  std::printf("%llu response bytes\n", bytes);
  return 0;
}
