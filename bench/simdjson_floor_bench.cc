// A second floor for CS_Process: each request parsed with simdjson's
// On-Demand API, every key and value read (On-Demand parses only what is
// read), and the plug-in's response to it, parsed beforehand, written with
// RapidJSON's writer into a fixed buffer, as BM_ParseAndWriteFloor writes it.
// Only the parser differs from that floor, so the pair of floors shows what
// the parse costs.
//
// simdjson finds the structure with the kernel it picks at run time; the
// On-Demand reading runs the kernel chosen when this file is compiled (the
// build gives it the build machine's instruction set). The label names
// both.
//
// Each request is copied once, before timing, into a buffer with the padding
// simdjson reads past the end of its input; the parser is reused across
// calls, as simdjson is meant to be used. Both favour this floor.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/writer.h>
#include <simdjson.h>

#include "bench_settings.h"
#include "kelda/kelda_2223.h"

namespace {

namespace ondemand = simdjson::ondemand;

constexpr uint32_t kBufferSize = 1 << 20;

class CountingBufferStream {
 public:
  typedef char Ch;
  explicit CountingBufferStream(char* buffer) : buffer_(buffer) {}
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

// The workload's requests with simdjson's padding, and the plug-in's
// responses to them as RapidJSON documents.
struct PaddedSpells {
  std::vector<simdjson::padded_string> requests;
  std::vector<std::unique_ptr<rapidjson::Document>> responses;
};

const PaddedSpells& WorkloadPaddedSpells() {
  static const PaddedSpells spells = [] {
    PaddedSpells made;
    std::vector<char> buffer(kBufferSize);
    for (const std::string& request : kelda_bench::WorkloadRequests()) {
      CS_Process(0, request.c_str(), buffer.data(), kBufferSize);
      auto document = std::make_unique<rapidjson::Document>();
      document->Parse(buffer.data());
      made.responses.push_back(std::move(document));
      made.requests.emplace_back(request);
    }
    return made;
  }();
  return spells;
}

// Reads every value under `value`; returns false on malformed input. The
// sum of lengths and numbers keeps the reads from being optimised away.
bool ReadValue(ondemand::value value, uint64_t& digest);

bool ReadObject(ondemand::object object, uint64_t& digest) {
  for (auto field : object) {
    std::string_view key;
    if (field.unescaped_key().get(key) != simdjson::SUCCESS) return false;
    digest += key.size();
    ondemand::value member;
    if (field.value().get(member) != simdjson::SUCCESS || !ReadValue(member, digest)) return false;
  }
  return true;
}

bool ReadValue(ondemand::value value, uint64_t& digest) {
  ondemand::json_type type;
  if (value.type().get(type) != simdjson::SUCCESS) return false;
  switch (type) {
    case ondemand::json_type::object: {
      ondemand::object object;
      return value.get_object().get(object) == simdjson::SUCCESS && ReadObject(object, digest);
    }
    case ondemand::json_type::array: {
      ondemand::array array;
      if (value.get_array().get(array) != simdjson::SUCCESS) return false;
      for (auto element : array) {
        ondemand::value item;
        if (element.get(item) != simdjson::SUCCESS || !ReadValue(item, digest)) return false;
      }
      return true;
    }
    case ondemand::json_type::string: {
      std::string_view text;
      if (value.get_string().get(text) != simdjson::SUCCESS) return false;
      digest += text.size();
      return true;
    }
    case ondemand::json_type::number: {
      ondemand::number number;
      if (value.get_number().get(number) != simdjson::SUCCESS) return false;
      digest += static_cast<uint64_t>(number.get_number_type());
      return true;
    }
    case ondemand::json_type::boolean: {
      bool flag = false;
      if (value.get_bool().get(flag) != simdjson::SUCCESS) return false;
      digest += flag ? 1 : 0;
      return true;
    }
    case ondemand::json_type::null:
      return value.is_null();
  }
  return false;
}

bool ReadRequest(ondemand::parser& parser, const simdjson::padded_string& request,
                 uint64_t& digest) {
  ondemand::document document;
  if (parser.iterate(request).get(document) != simdjson::SUCCESS) return false;
  ondemand::object object;
  if (document.get_object().get(object) != simdjson::SUCCESS) return false;
  return ReadObject(object, digest);
}

void BM_ParseAndWriteSimdjsonFloor(benchmark::State& state, kelda_bench::SpellKind kind) {
  if (!kelda_bench::PrepareOnce()) {
    state.SkipWithError("CS_Prepare failed on the release");
    return;
  }
  const std::vector<std::size_t>& spells = kelda_bench::WorkloadSpellsOf(kind);
  if (spells.empty()) {
    state.SkipWithError("no spells of this kind in the workload");
    return;
  }
  const PaddedSpells& workload = WorkloadPaddedSpells();
  ondemand::parser parser;
  // Every request must read whole, or the floor would time a failed parse.
  for (std::size_t spell : spells) {
    uint64_t digest = 0;
    if (!ReadRequest(parser, workload.requests[spell], digest)) {
      state.SkipWithError("simdjson rejected a request of the workload");
      return;
    }
  }
  std::vector<char> buffer(kBufferSize);
  std::size_t next = 0;
  for (auto _ : state) {
    const std::size_t spell = spells[next];
    uint64_t digest = 0;
    benchmark::DoNotOptimize(ReadRequest(parser, workload.requests[spell], digest));
    benchmark::DoNotOptimize(digest);
    CountingBufferStream stream(buffer.data());
    rapidjson::Writer<CountingBufferStream> writer(stream);
    workload.responses[spell]->Accept(writer);
    benchmark::DoNotOptimize(stream.count());
    if (++next == spells.size()) next = 0;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.SetLabel(std::string("simdjson stage 1 ") + simdjson::get_active_implementation()->name() +
                 ", On-Demand " SIMDJSON_STRINGIFY(SIMDJSON_BUILTIN_IMPLEMENTATION));
}
BENCHMARK_CAPTURE(BM_ParseAndWriteSimdjsonFloor, apc, kelda_bench::SpellKind::kApc)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ParseAndWriteSimdjsonFloor, nac, kelda_bench::SpellKind::kNac)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
