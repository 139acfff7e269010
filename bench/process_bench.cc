// CS_Process per spell of the workload against the floor of parsing the same
// request and writing the same response with RapidJSON and nothing else.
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

void BM_Process(benchmark::State& state) {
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
  std::size_t next = 0;
  for (auto _ : state) {
    uint32_t length = CS_Process(0, requests[next].c_str(), buffer.data(), kBufferSize);
    benchmark::DoNotOptimize(length);
    if (++next == requests.size()) next = 0;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_Process)->Unit(benchmark::kMicrosecond);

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

void BM_ParseAndWriteFloor(benchmark::State& state) {
  if (!kelda_bench::PrepareOnce()) {
    state.SkipWithError("CS_Prepare failed on the release");
    return;
  }
  const auto& requests = kelda_bench::WorkloadRequests();
  const auto& responses = WorkloadResponses();
  if (requests.empty()) {
    state.SkipWithError("empty workload");
    return;
  }
  std::vector<char> buffer(kBufferSize);
  std::size_t next = 0;
  for (auto _ : state) {
    rapidjson::Document request;
    request.Parse(requests[next].c_str());
    benchmark::DoNotOptimize(request.IsObject());
    BufferStream stream(buffer.data());
    rapidjson::Writer<BufferStream> writer(stream);
    responses.documents[next]->Accept(writer);
    benchmark::DoNotOptimize(stream.count());
    if (++next == requests.size()) next = 0;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_ParseAndWriteFloor)->Unit(benchmark::kMicrosecond);

}  // namespace
