#ifndef KELDA_BENCH_RELEASE_GENERATOR_H_
#define KELDA_BENCH_RELEASE_GENERATOR_H_

#include <cstdint>
#include <string>

namespace kelda_bench {

// The shape of a synthetic national-scale release and its workload. The
// same seed and sizes give the same files, byte for byte, on every machine.
struct ReleaseShape {
  std::uint64_t seed = 2223;
  int serviceLines = 150;
  int apcRuleKeys = 3000;
  int nacRuleKeys = 1000;
  int diagnosisCodes = 12000;
  int procedureCodes = 10000;
  int spells = 100000;
};

// Writes the six reference files as plain CSV into `plainDir` and the
// JSON-lines workload to `workloadPath`. Returns false, with `error` set,
// when a file cannot be written.
bool WriteRelease(const ReleaseShape& shape, const std::string& plainDir,
                  const std::string& workloadPath, std::string& error);

}  // namespace kelda_bench

#endif  // KELDA_BENCH_RELEASE_GENERATOR_H_
