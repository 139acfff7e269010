#ifndef KELDA_RULES_CODE_INDEX_H_
#define KELDA_RULES_CODE_INDEX_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <boost/functional/hash.hpp>
#include <boost/unordered_map.hpp>

namespace kelda {

// Code -> slots of a rule set, with a small bit filter in front of the hash
// table. Most codes an episode carries name no slot; the filter, a few
// kilobytes that stay in cache, turns them away without touching the large
// table. The filter never turns away a code that is in the table.
//
// Filled by Add, then Finish; read-only afterwards, safe to read from many
// threads.
class CodeIndex {
 public:
  using Slots = std::vector<uint32_t>;  // ascending, distinct after Finish

  void Add(const std::string& code, uint32_t slot) { slots_[code].push_back(slot); }

  // Sorts the slot lists and builds the filter.
  void Finish();

  // The slots of `code`, or null.
  const Slots* Find(const std::string& code) const {
    if (slots_.empty()) return nullptr;
    const uint64_t hash = Mix(boost::hash<std::string>()(code));
    if (!Has(hash) || !Has(hash >> 32)) return nullptr;
    auto it = slots_.find(code);
    return it == slots_.end() ? nullptr : &it->second;
  }

 private:
  static uint64_t Mix(uint64_t hash) { return hash * 0x9E3779B97F4A7C15u; }
  bool Has(uint64_t bits) const {
    const size_t bit = static_cast<size_t>(bits >> 8) & mask_;
    return (filter_[bit / 64] >> (bit % 64) & 1) != 0;
  }
  void Set(uint64_t bits) {
    const size_t bit = static_cast<size_t>(bits >> 8) & mask_;
    filter_[bit / 64] |= uint64_t{1} << (bit % 64);
  }

  boost::unordered_map<std::string, Slots> slots_;
  std::vector<uint64_t> filter_;
  size_t mask_ = 0;
};

}  // namespace kelda

#endif  // KELDA_RULES_CODE_INDEX_H_
