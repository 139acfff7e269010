// CS_Process per spell of the workload against the floor of parsing the same
// request and writing the same response with RapidJSON and nothing else,
// over every spell, the APC spells and the NAC spells.
//
// The floor's code (BM_ParseAndWriteFloor and what it calls) is frozen: the
// ratios in RESULTS.md compare against it across commits, so any change to
// it is listed there.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/writer.h>

#include "bench_settings.h"
#include "kelda/kelda_2223.h"

namespace {

constexpr uint32_t kBufferSize = 1 << 20;

// The plug-in's kind of sink: a fixed buffer, characters counted.
class BufferStream {
 public:
  typedef char Ch;
  explicit BufferStream(char* buffer) : buffer_(buffer) {}
  void Put(char c) {
    if (count_ < kBufferSize) buffer_[count_] = c;
    ++count_;
  }
  void Flush() {}
  uint32_t count() const { return count_; }

 private:
  char* buffer_;
  uint32_t count_ = 0;
};

struct Responses {
  std::vector<std::unique_ptr<rapidjson::Document>> documents;
  std::size_t bytes = 0;
};

const Responses& WorkloadResponses() {
  static const Responses responses = [] {
    Responses made;
    std::vector<char> buffer(kBufferSize);
    for (const std::string& request : kelda_bench::WorkloadRequests()) {
      uint32_t length = CS_Process(0, request.c_str(), buffer.data(), kBufferSize);
      auto document = std::make_unique<rapidjson::Document>();
      document->Parse(buffer.data());
      made.bytes += length;
      made.documents.push_back(std::move(document));
    }
    return made;
  }();
  return responses;
}

// The workload spells (indexes into WorkloadRequests) of one kind, or a
// reason to skip.
const std::vector<std::size_t>* SpellsFor(benchmark::State& state, kelda_bench::SpellKind kind) {
  if (!kelda_bench::PrepareOnce()) {
    state.SkipWithError("CS_Prepare failed on the release");
    return nullptr;
  }
  const std::vector<std::size_t>& spells = kelda_bench::WorkloadSpellsOf(kind);
  if (spells.empty()) {
    state.SkipWithError("no spells of this kind in the workload");
    return nullptr;
  }
  return &spells;
}

void BM_Process(benchmark::State& state, kelda_bench::SpellKind kind) {
  const std::vector<std::size_t>* spells = SpellsFor(state, kind);
  if (spells == nullptr) return;
  const auto& requests = kelda_bench::WorkloadRequests();
  std::vector<char> buffer(kBufferSize);
  std::size_t next = 0;
  for (auto _ : state) {
    uint32_t length = CS_Process(0, requests[(*spells)[next]].c_str(), buffer.data(), kBufferSize);
    benchmark::DoNotOptimize(length);
    if (++next == spells->size()) next = 0;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK_CAPTURE(BM_Process, all, kelda_bench::SpellKind::kAll)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Process, apc, kelda_bench::SpellKind::kApc)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Process, nac, kelda_bench::SpellKind::kNac)->Unit(benchmark::kMicrosecond);

// The same calls from several threads at once, each on its own share of the
// spells: how the plug-in itself scales, without a process around it.
void BM_ProcessThreads(benchmark::State& state) {
  if (!kelda_bench::PrepareOnce()) {
    state.SkipWithError("CS_Prepare failed on the release");
    return;
  }
  const auto& requests = kelda_bench::WorkloadRequests();
  if (requests.empty()) {
    state.SkipWithError("empty workload");
    return;
  }
  std::vector<char> buffer(kBufferSize);
  std::size_t next = static_cast<std::size_t>(state.thread_index()) * 997 % requests.size();
  for (auto _ : state) {
    uint32_t length = CS_Process(0, requests[next].c_str(), buffer.data(), kBufferSize);
    benchmark::DoNotOptimize(length);
    if (++next == requests.size()) next = 0;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_ProcessThreads)
    ->Threads(1)
    ->Threads(8)
    ->Threads(15)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// The floor: each request parsed into a RapidJSON DOM (default allocator and
// flags) and the plug-in's response to it, parsed beforehand, written with
// RapidJSON's writer into a fixed buffer. Built with the plug-in's flags in
// this binary (the benchmark build defines NDEBUG, as the plug-in's does).
void BM_ParseAndWriteFloor(benchmark::State& state, kelda_bench::SpellKind kind) {
  const std::vector<std::size_t>* spells = SpellsFor(state, kind);
  if (spells == nullptr) return;
  const auto& requests = kelda_bench::WorkloadRequests();
  const auto& responses = WorkloadResponses();
  std::vector<char> buffer(kBufferSize);
  std::size_t next = 0;
  for (auto _ : state) {
    const std::size_t spell = (*spells)[next];
    rapidjson::Document request;
    request.Parse(requests[spell].c_str());
    benchmark::DoNotOptimize(request.IsObject());
    BufferStream stream(buffer.data());
    rapidjson::Writer<BufferStream> writer(stream);
    responses.documents[spell]->Accept(writer);
    benchmark::DoNotOptimize(stream.count());
    if (++next == spells->size()) next = 0;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK_CAPTURE(BM_ParseAndWriteFloor, all, kelda_bench::SpellKind::kAll)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ParseAndWriteFloor, apc, kelda_bench::SpellKind::kApc)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ParseAndWriteFloor, nac, kelda_bench::SpellKind::kNac)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
