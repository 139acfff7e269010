#include "rules/code_index.h"

#include <algorithm>

namespace kelda {

// Two bits per code in a filter of about 16 bits per code (a power of two,
// at least 4096 bits): about 2% of absent codes get through to the table.
void CodeIndex::Finish() {
  size_t bits = 4096;
  while (bits < slots_.size() * 16) bits *= 2;
  filter_.assign(bits / 64, 0);
  mask_ = bits - 1;
  for (auto& [code, slots] : slots_) {
    std::sort(slots.begin(), slots.end());
    slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
    const uint64_t hash = Mix(boost::hash<std::string>()(code));
    Set(hash);
    Set(hash >> 32);
  }
}

}  // namespace kelda
