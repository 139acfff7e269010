// CS_Process per spell against the parse-and-write floor, side by side in
// one process, for the 32-bit DLL under Wine, where Google Benchmark is not
// cross-built. The same program is built natively against
// libkelda_2223.so, so both builds' ratios come from one harness.
//
//   kelda_bench_process_ratio LIBRARY DATA_DIR WORKLOAD [SPELLS] [ROUNDS]
//
// The library is loaded by path, as a host loads it. The first SPELLS
// requests of the workload (default 20,000, as kelda_bench) are split into
// APC and NAC spells by their "Group"; each round times one pass of
// CS_Process and one pass of the floor over the spells of each kind, the
// order alternating from round to round. The floor does what
// BM_ParseAndWriteFloor does, statement for statement: each request parsed
// into a RapidJSON DOM (default allocator and flags), the plug-in's response
// to it, parsed beforehand, written with RapidJSON's writer into a fixed
// buffer. Both sides are compiled with this build's flags (-DNDEBUG).
//
// Prints a line per round and a "RESULT" line per kind: medians of the
// times per spell and of the rounds' ratios; and the cost of a malloc and
// free of a small block here, which the plug-in's allocations per call
// multiply.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/writer.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

constexpr uint32_t kBufferSize = 1 << 20;

typedef bool (*PrepareFunction)(const char*);
typedef uint32_t (*ProcessFunction)(int32_t, const char*, char*, uint32_t);

struct Plugin {
  PrepareFunction prepare = nullptr;
  ProcessFunction process = nullptr;
};

template <typename Function>
Function Cast(void* found) {
  Function function;
  std::memcpy(&function, &found, sizeof function);
  return function;
}

bool LoadPlugin(const char* path, Plugin& plugin) {
#if defined(_WIN32)
  HMODULE library = LoadLibraryA(path);
  if (library == nullptr) return false;
  auto symbol = [library](const char* name) {
    FARPROC found = GetProcAddress(library, name);
    void* address;
    std::memcpy(&address, &found, sizeof address);
    return address;
  };
#else
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return false;
  auto symbol = [library](const char* name) { return dlsym(library, name); };
#endif
  plugin.prepare = Cast<PrepareFunction>(symbol("CS_Prepare"));
  plugin.process = Cast<ProcessFunction>(symbol("CS_Process"));
  return plugin.prepare != nullptr && plugin.process != nullptr;
}

// Keeps a value (and what it points to) from being optimised away, as
// benchmark::DoNotOptimize does.
template <typename Value>
inline void Keep(const Value& value) {
  asm volatile("" : : "r,m"(value) : "memory");
}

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

struct Workload {
  std::vector<std::string> requests;
  std::vector<std::unique_ptr<rapidjson::Document>> responses;
  std::vector<std::size_t> apc;
  std::vector<std::size_t> nac;
};

bool ReadWorkload(const char* path, int spells, const Plugin& plugin, Workload& workload) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string line;
  std::vector<char> buffer(kBufferSize);
  while (static_cast<int>(workload.requests.size()) < spells && std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const std::size_t index = workload.requests.size();
    if (line.compare(0, 15, R"({"Group":"APC",)") == 0) workload.apc.push_back(index);
    if (line.compare(0, 15, R"({"Group":"NAC",)") == 0) workload.nac.push_back(index);
    plugin.process(0, line.c_str(), buffer.data(), kBufferSize);
    auto response = std::make_unique<rapidjson::Document>();
    response->Parse(buffer.data());
    workload.responses.push_back(std::move(response));
    workload.requests.push_back(line);
  }
  return !workload.requests.empty();
}

// Seconds per spell of one pass of CS_Process over `spells`.
double ProcessPass(const Plugin& plugin, const Workload& workload,
                   const std::vector<std::size_t>& spells, std::vector<char>& buffer) {
  const auto start = std::chrono::steady_clock::now();
  for (std::size_t spell : spells) {
    uint32_t length =
        plugin.process(0, workload.requests[spell].c_str(), buffer.data(), kBufferSize);
    Keep(length);
  }
  const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
  return taken.count() / static_cast<double>(spells.size());
}

// Seconds per spell of one pass of the floor over `spells`.
double FloorPass(const Workload& workload, const std::vector<std::size_t>& spells,
                 std::vector<char>& buffer) {
  const auto start = std::chrono::steady_clock::now();
  for (std::size_t spell : spells) {
    rapidjson::Document request;
    request.Parse(workload.requests[spell].c_str());
    Keep(request.IsObject());
    BufferStream stream(buffer.data());
    rapidjson::Writer<BufferStream> writer(stream);
    workload.responses[spell]->Accept(writer);
    Keep(stream.count());
  }
  const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
  return taken.count() / static_cast<double>(spells.size());
}

// Nanoseconds per malloc and free of a small block, in batches of 64 of
// mixed sizes: what the C library's heap costs each of the plug-in's
// allocations on this platform.
double HeapPairNanoseconds() {
  constexpr std::size_t kBatch = 64;
  constexpr int kBatches = 100000;
  static const std::size_t sizes[] = {16, 24, 40, 64, 100, 160, 256, 48};
  void* blocks[kBatch];
  const auto start = std::chrono::steady_clock::now();
  for (int batch = 0; batch < kBatches; ++batch) {
    for (std::size_t i = 0; i < kBatch; ++i) {
      blocks[i] = std::malloc(sizes[(i + static_cast<std::size_t>(batch)) % 8]);
      Keep(blocks[i]);
    }
    for (void* block : blocks) std::free(block);
  }
  const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
  return taken.count() * 1e9 / (static_cast<double>(kBatch) * kBatches);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void Measure(const char* kind, const Plugin& plugin, const Workload& workload,
             const std::vector<std::size_t>& spells, int rounds) {
  if (spells.empty()) {
    std::printf("%s: no spells of this kind in the workload\n", kind);
    return;
  }
  std::vector<char> buffer(kBufferSize);
  // Warm-up: caches, the allocator's free lists, the plug-in's reuse.
  ProcessPass(plugin, workload, spells, buffer);
  FloorPass(workload, spells, buffer);
  std::vector<double> processTimes;
  std::vector<double> floorTimes;
  std::vector<double> ratios;
  for (int round = 0; round < rounds; ++round) {
    double process = 0;
    double floor = 0;
    if (round % 2 == 0) {
      process = ProcessPass(plugin, workload, spells, buffer);
      floor = FloorPass(workload, spells, buffer);
    } else {
      floor = FloorPass(workload, spells, buffer);
      process = ProcessPass(plugin, workload, spells, buffer);
    }
    processTimes.push_back(process);
    floorTimes.push_back(floor);
    ratios.push_back(process / floor);
    std::printf("%s round %d: CS_Process %.2f us, floor %.2f us, ratio %.2f\n", kind, round + 1,
                process * 1e6, floor * 1e6, process / floor);
  }
  std::printf(
      "RESULT %s spells=%zu rounds=%d process_us=%.3f floor_us=%.3f ratio=%.3f ratio_min=%.3f "
      "ratio_max=%.3f\n",
      kind, spells.size(), rounds, Median(processTimes) * 1e6, Median(floorTimes) * 1e6,
      Median(ratios), *std::min_element(ratios.begin(), ratios.end()),
      *std::max_element(ratios.begin(), ratios.end()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 6) {
    std::fprintf(stderr, "usage: %s LIBRARY DATA_DIR WORKLOAD [SPELLS] [ROUNDS]\n", argv[0]);
    return 2;
  }
  const int spells = argc > 4 ? std::atoi(argv[4]) : 20000;
  const int rounds = argc > 5 ? std::atoi(argv[5]) : 7;
  if (spells <= 0 || rounds <= 0) {
    std::fprintf(stderr, "SPELLS and ROUNDS must be positive numbers\n");
    return 2;
  }
  Plugin plugin;
  if (!LoadPlugin(argv[1], plugin)) {
    std::fprintf(stderr, "cannot load CS_Prepare and CS_Process from %s\n", argv[1]);
    return 2;
  }
  if (!plugin.prepare(argv[2])) {
    std::fprintf(stderr, "CS_Prepare failed on %s (does it end in a path separator?)\n", argv[2]);
    return 1;
  }
  Workload workload;
  if (!ReadWorkload(argv[3], spells, plugin, workload)) {
    std::fprintf(stderr, "cannot read requests from %s\n", argv[3]);
    return 2;
  }
  std::printf("%d-bit process, %zu requests (%zu APC, %zu NAC), %d rounds\n",
              static_cast<int>(sizeof(void*) * 8), workload.requests.size(), workload.apc.size(),
              workload.nac.size(), rounds);
  Measure("apc", plugin, workload, workload.apc, rounds);
  Measure("nac", plugin, workload, workload.nac, rounds);
  std::vector<double> heap;
  heap.reserve(static_cast<std::size_t>(rounds));
  for (int round = 0; round < rounds; ++round) heap.push_back(HeapPairNanoseconds());
  std::printf("RESULT heap rounds=%d ns_per_malloc_free=%.1f\n", rounds, Median(heap));
  return 0;
}
