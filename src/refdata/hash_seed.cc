// Only sources the library already imports: on Windows kernel32's counter
// and process id (no cryptographic provider DLL), on Linux the C library's.
#include "refdata/hash_seed.h"

#include <cerrno>
#include <cstdlib>

#if defined(_WIN32)
#include <windows.h>
#else
#include <time.h>
#include <unistd.h>
#endif

namespace kelda {
namespace {

constexpr const char* kHashSeedVariable = "KELDA_HASH_SEED";

// The finaliser of SplitMix64: every bit of the inputs reaches the seed.
uint64_t Mix(uint64_t x) {
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9u;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBu;
  return x ^ (x >> 31);
}

bool FixedSeed(uint32_t& seed) {
  const char* text = std::getenv(kHashSeedVariable);
  if (text == nullptr || text[0] == '\0') return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long long value = std::strtoull(text, &end, 0);
  if (errno != 0 || *end != '\0' || value > UINT32_MAX) return false;
  seed = static_cast<uint32_t>(value);
  return true;
}

}  // namespace

uint32_t ComputeHashSeed() {
  uint32_t seed = 0;
  if (FixedSeed(seed)) return seed;
  int onTheStack = 0;
  uint64_t state = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&onTheStack));
#if defined(_WIN32)
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  state = Mix(state ^ static_cast<uint64_t>(counter.QuadPart));
  state = Mix(state ^ static_cast<uint64_t>(GetCurrentProcessId()));
#else
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  state =
      Mix(state ^ static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(now.tv_sec) << 32));
  state = Mix(state ^ static_cast<uint64_t>(getpid()));
#endif
  state = Mix(state ^ static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&ComputeHashSeed)));
  return static_cast<uint32_t>(state ^ (state >> 32));
}

}  // namespace kelda
