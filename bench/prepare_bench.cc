// CS_Prepare on the national-scale release against the floor of merely
// deciphering the same six files and splitting them into rows: as strings
// (EncryptedCsvReader, the floor the targets were first set against) and as
// cells viewed in the deciphered text (DecipheredCsv, as the loaders read).
#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "bench_settings.h"
#include "kelda/kelda_2223.h"
#include "refdata/deciphered_csv.h"
#include "refdata/encrypted_csv_reader.h"
#include "refdata/reference_data.h"

namespace {

// Times a full prepare beside two passes that open the same encrypted files and step through their
// rows without building anything from them. All three take the release folder from the shared
// settings. The two passes walk this name list and join folder and name directly, so the folder
// must end in a separator. Both ask for a skipped header on the same one file and report rows per
// iteration, so their row counts can be compared.
constexpr const char* kFiles[] = {"ValidationLists.csv.enc",   "Lists.csv.enc",
                                  "RuleDefs.csv.enc",          "TriggerAndRulesToHrg.csv.enc",
                                  "ServiceLineToNPoC.csv.enc", "ServiceLineToOutputCode.csv.enc"};

void BM_Prepare(benchmark::State& state) {
  const std::string& release = kelda_bench::Settings().release;
  for (auto _ : state) {
    if (!CS_Prepare(release.c_str())) {
      state.SkipWithError("CS_Prepare failed on the release");
      return;
    }
  }
}
// Wall-clock time is what gets reported and what fills the three-second minimum, so time spent
// waiting on files counts.
BENCHMARK(BM_Prepare)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_DecipherAndSplitRows(benchmark::State& state) {
  const std::string& release = kelda_bench::Settings().release;
  int64_t rows = 0;
  for (auto _ : state) {
    for (const char* name : kFiles) {
      // A fresh reader for each file keeps its construction and destruction inside the timed work.
      kelda::EncryptedCsvReader reader;
      kelda::CsvOptions options;
      options.skipHeader = std::string(name) == "TriggerAndRulesToHrg.csv.enc";
      if (!reader.Open(release + name, kelda::kDefaultDataKey, options)) {
        state.SkipWithError("a release file does not open");
        return;
      }
      // A row counts only on a positive result; zero or a negative value ends the file.
      while (reader.ReadRow() > 0) {
        ++rows;
        benchmark::DoNotOptimize(reader.fields().data());
      }
    }
  }
  // The total spans all iterations: 1200 rows over 3 iterations report 400.
  state.counters["rows"] =
      benchmark::Counter(static_cast<double>(rows) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_DecipherAndSplitRows)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_DecipherAndSplitCells(benchmark::State& state) {
  const std::string& release = kelda_bench::Settings().release;
  int64_t rows = 0;
  for (auto _ : state) {
    for (const char* name : kFiles) {
      kelda::DecipheredCsv csv;
      kelda::CsvOptions options;
      options.skipHeader = std::string(name) == "TriggerAndRulesToHrg.csv.enc";
      if (!csv.Open(release + name, kelda::kDefaultDataKey, options)) {
        state.SkipWithError("a release file does not open");
        return;
      }
      while (csv.ReadRow() > 0) {
        ++rows;
        // Marking the cell pointer as used keeps the compiler from discarding the split.
        benchmark::DoNotOptimize(csv.cells().data());
      }
    }
  }
  state.counters["rows"] =
      benchmark::Counter(static_cast<double>(rows) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_DecipherAndSplitCells)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace
