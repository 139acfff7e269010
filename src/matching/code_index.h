#ifndef KELDA_MATCHING_CODE_INDEX_H_
#define KELDA_MATCHING_CODE_INDEX_H_

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "refdata/flat_code_table.h"

namespace kelda {

// Slot numbers, ascending and distinct; points into the index that made it.
struct SlotSpan {
  const uint32_t* first = nullptr;
  const uint32_t* last = nullptr;
  const uint32_t* begin() const { return first; }
  const uint32_t* end() const { return last; }
  bool empty() const { return first == last; }
};

// Code -> slots of a rule set, with a small bit filter in front of the
// table. Most codes an episode carries name no slot; the filter, a few
// kilobytes that stay in cache, turns them away without touching the larger
// table. The filter never turns away a code that is in the table.
//
// Filled by Add, then Finish; read-only afterwards, safe to read from many
// threads. The slots of all codes are kept in one array.
class CodeIndex {
 public:
  void Add(std::string_view code, uint32_t slot) {
    const auto added = codes_.emplace(code, static_cast<int32_t>(codes_.size()));
    pairs_.emplace_back(static_cast<uint32_t>(added.first->second), slot);
  }

  // Groups the slots by code, sorted and distinct, and builds the filter.
  void Finish();

  // The slots of `code`; empty when it has none.
  SlotSpan Find(std::string_view code) const {
    if (filter_.empty()) return {};
    const uint32_t hash = HashCode(code);
    if (!Has(hash) || !Has(Second(hash))) return {};
    auto it = codes_.find(code);
    if (it == codes_.end()) return {};
    const size_t index = static_cast<size_t>(it->second);
    return {slots_.data() + offsets_[index], slots_.data() + offsets_[index + 1]};
  }

 private:
  static uint32_t Second(uint32_t hash) { return (hash >> 16 | hash << 16) * 0x9E3779B1u; }
  bool Has(uint32_t hash) const {
    const size_t bit = hash & mask_;
    return (filter_[bit / 64] >> (bit % 64) & 1) != 0;
  }
  void Set(uint32_t hash) {
    const size_t bit = hash & mask_;
    filter_[bit / 64] |= uint64_t{1} << (bit % 64);
  }

  FlatCodeMap codes_;                                 // code -> its index
  std::vector<std::pair<uint32_t, uint32_t>> pairs_;  // (code index, slot) until Finish
  std::vector<uint32_t> offsets_;                     // code index -> first of its slots
  std::vector<uint32_t> slots_;
  std::vector<uint64_t> filter_;
  size_t mask_ = 0;
};

}  // namespace kelda

#endif  // KELDA_MATCHING_CODE_INDEX_H_
