#ifndef KELDA_REFDATA_HASH_SEED_H_
#define KELDA_REFDATA_HASH_SEED_H_

#include <cstdint>

namespace kelda {

// The seed of the code tables' hash, fixed for the life of the process: so
// that codes crafted to collide cannot be prepared in advance, it comes
// from the process id, a high-resolution clock and an address, unless the
// environment variable KELDA_HASH_SEED holds a number (decimal, or hex with
// 0x), which fixes it, for benchmarks. 0 gives the unseeded function. The
// seed decides where codes are stored, never an answer or an order.
uint32_t ComputeHashSeed();

inline uint32_t HashSeed() {
  static const uint32_t seed = ComputeHashSeed();
  return seed;
}

}  // namespace kelda

#endif  // KELDA_REFDATA_HASH_SEED_H_
