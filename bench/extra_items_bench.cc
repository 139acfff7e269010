// "ExtraEpisodeItems" costs what the answer needs: names without a field
// type write nothing, so the time follows the request's size; typed names
// make the answer episodes x names members long, so the time follows the
// returned count. Each case runs a small request and one grown eightfold
// and reports the units (request bytes, or returned characters for typed
// names) per second: work growing with episodes x names would make the
// large request's rate some eightfold lower than the small one's; linear
// work keeps them about equal. RESULTS.md records the ratio.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_settings.h"
#include "kelda/kelda_2223.h"

namespace {

std::string Request(int episodes, int names, const std::string& name) {
  std::string request = R"({"Group":"APC","Spell":{"Id":"S1","Episodes":[)";
  for (int e = 0; e < episodes; ++e) {
    request += std::string(e == 0 ? "" : ",") + R"({"Id":"E)" + std::to_string(e) + R"("})";
  }
  request += R"(]},"ExtraEpisodeItems":[)";
  for (int x = 0; x < names; ++x) request += std::string(x == 0 ? "\"" : ",\"") + name + "\"";
  return request + "]}";
}

// range(0): 1 for the small request, 8 for the large one.
void BM_ExtraEpisodeItems(benchmark::State& state, const char* name, int episodes, int names,
                          bool perReturnedCharacter) {
  if (!kelda_bench::PrepareOnce()) {
    state.SkipWithError("CS_Prepare failed on the release");
    return;
  }
  const int scale = static_cast<int>(state.range(0));
  const std::string request =
      Request(episodes * scale, perReturnedCharacter ? names : names * scale, name);
  std::vector<char> buffer(1 << 22);
  uint32_t result = 0;
  for (auto _ : state) {
    result = CS_Process(0, request.c_str(), buffer.data(), static_cast<uint32_t>(buffer.size()));
    benchmark::DoNotOptimize(result);
  }
  const double units = perReturnedCharacter ? result : static_cast<double>(request.size());
  state.counters["units"] = units;
  // items/s is units per second: linear work keeps it about equal at 1 and 8.
  state.SetItemsProcessed(static_cast<int64_t>(units) * static_cast<int64_t>(state.iterations()));
}
BENCHMARK_CAPTURE(BM_ExtraEpisodeItems, untyped, "NoSuchField", 1000, 4000, false)
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExtraEpisodeItems, untyped_as_long_as_typed, "DGVQ", 1000, 4000, false)
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExtraEpisodeItems, typed, "Id", 1000, 50, true)
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond);

}  // namespace
