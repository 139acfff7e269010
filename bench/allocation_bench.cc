// Heap allocations per CS_Process call once every request of the workload
// has been seen: malloc, calloc and realloc of this process are counted
// while a call runs on the counting thread. Every C++ allocation of the
// plug-in ends in malloc, so this counts operator new as well.
//
// The hooks replace the C library's functions for the whole benchmark
// program (never the plug-in's own build) and forward to the C library's
// real allocator; outside a counted call they cost one thread-local test.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_settings.h"
#include "kelda/kelda_2223.h"

// The C library's real allocator, under its reserved names.
// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void __libc_free(void* block);
}
// NOLINTEND(bugprone-reserved-identifier)

namespace {

thread_local bool counting = false;
thread_local uint64_t allocations = 0;

inline void Count() {
  if (counting) ++allocations;
}

// Counts the allocations of this thread while it lives.
class AllocationCount {
 public:
  AllocationCount() : start_(allocations) { counting = true; }
  ~AllocationCount() { counting = false; }
  AllocationCount(const AllocationCount&) = delete;
  AllocationCount& operator=(const AllocationCount&) = delete;
  uint64_t made() const { return allocations - start_; }

 private:
  uint64_t start_;
};

void BM_ProcessAllocations(benchmark::State& state, kelda_bench::SpellKind kind) {
  if (!kelda_bench::PrepareOnce()) {
    state.SkipWithError("CS_Prepare failed on the release");
    return;
  }
  const auto& requests = kelda_bench::WorkloadRequests();
  const std::vector<std::size_t>& spells = kelda_bench::WorkloadSpellsOf(kind);
  if (spells.empty()) {
    state.SkipWithError("no spells of this kind in the workload");
    return;
  }
  std::vector<char> buffer(1 << 20);
  const uint32_t size = static_cast<uint32_t>(buffer.size());
  // Warm-up: every request once on this thread, the largest included.
  for (std::size_t spell : spells) CS_Process(0, requests[spell].c_str(), buffer.data(), size);
  uint64_t made = 0;
  uint64_t calls = 0;
  uint64_t callsAllocating = 0;
  std::size_t next = 0;
  for (auto _ : state) {
    uint64_t own = 0;
    {
      const AllocationCount count;
      benchmark::DoNotOptimize(CS_Process(0, requests[spells[next]].c_str(), buffer.data(), size));
      own = count.made();
    }
    made += own;
    callsAllocating += own != 0 ? 1 : 0;
    ++calls;
    if (++next == spells.size()) next = 0;
  }
  state.counters["allocs_per_call"] = static_cast<double>(made) / static_cast<double>(calls);
  state.counters["calls_allocating"] =
      static_cast<double>(callsAllocating) / static_cast<double>(calls);
}
BENCHMARK_CAPTURE(BM_ProcessAllocations, apc, kelda_bench::SpellKind::kApc)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ProcessAllocations, nac, kelda_bench::SpellKind::kNac)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

extern "C" {
// NOLINTBEGIN(bugprone-reserved-identifier): the C library's own names
void* malloc(size_t size) noexcept {
  Count();
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) noexcept {
  Count();
  return __libc_calloc(count, size);
}
void* realloc(void* block, size_t size) noexcept {
  Count();
  return __libc_realloc(block, size);
}
void free(void* block) noexcept { __libc_free(block); }
// NOLINTEND(bugprone-reserved-identifier)
}
