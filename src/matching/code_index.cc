#include "matching/code_index.h"

#include <algorithm>

namespace kelda {

// Slots are grouped by a counting sort over the code indexes. The filter has
// two bits per code in about 16 bits per code (a power of two, at least 4096
// bits): about 2% of absent codes get through to the table.
void CodeIndex::Finish() {
  const size_t codeCount = codes_.size();
  offsets_.assign(codeCount + 1, 0);
  for (const auto& pair : pairs_) ++offsets_[pair.first + 1];
  for (size_t i = 0; i < codeCount; ++i) offsets_[i + 1] += offsets_[i];
  slots_.assign(pairs_.size(), 0);
  std::vector<uint32_t> next(offsets_.begin(), offsets_.end() - 1);
  for (const auto& pair : pairs_) slots_[next[pair.first]++] = pair.second;
  std::vector<std::pair<uint32_t, uint32_t>>().swap(pairs_);

  // Sort and de-duplicate each code's slots in place, closing the gaps.
  uint32_t write = 0;
  for (size_t i = 0; i < codeCount; ++i) {
    uint32_t* const first = slots_.data() + offsets_[i];
    uint32_t* last = slots_.data() + offsets_[i + 1];
    std::sort(first, last);
    last = std::unique(first, last);
    offsets_[i] = write;
    for (const uint32_t* it = first; it != last; ++it)
      slots_[write++] = *it;  // write never passes it
  }
  offsets_[codeCount] = write;
  slots_.resize(write);
  slots_.shrink_to_fit();

  filter_.clear();
  if (codeCount == 0) return;
  size_t bits = 4096;
  while (bits < codeCount * 16) bits *= 2;
  filter_.assign(bits / 64, 0);
  mask_ = bits - 1;
  for (const auto& code : codes_) {
    const uint32_t hash = HashCode(code.first);
    Set(hash);
    Set(Second(hash));
  }
}

}  // namespace kelda
