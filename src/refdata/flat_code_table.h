#ifndef KELDA_REFDATA_FLAT_CODE_TABLE_H_
#define KELDA_REFDATA_FLAT_CODE_TABLE_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelda {

// The hash of a code as the flat tables use it: 32-bit arithmetic only, so
// it costs the same in a 32-bit process. Codes are short; four bytes are
// mixed per step and the length seeds the state, so codes that differ only
// by trailing NUL bytes still differ.
inline uint32_t HashCode(std::string_view code) {
  const char* p = code.data();
  size_t n = code.size();
  uint32_t h = 0x9E3779B9u ^ static_cast<uint32_t>(n);
  for (; n >= 4; p += 4, n -= 4) {
    uint32_t word;
    std::memcpy(&word, p, 4);
    h = (h ^ word) * 0x85EBCA6Bu;
    h ^= h >> 15;
  }
  uint32_t tail = 0;
  if (n != 0) std::memcpy(&tail, p, n);
  h = (h ^ tail) * 0xC2B2AE35u;
  // The finaliser of MurmurHash3: every input bit reaches the low bits that
  // pick the slot and the high bits kept as a tag.
  h ^= h >> 16;
  h *= 0x85EBCA6Bu;
  h ^= h >> 13;
  h *= 0xC2B2AE35u;
  h ^= h >> 16;
  return h;
}

// A hash table of codes (byte strings, compared exactly) with open
// addressing, for the inner tables of the reference data: a code list holds
// one entry per code, a validation list one string per code.
//
// Entries live in one array in insertion order; a second array of 32-bit
// slots, probed linearly, holds each entry's index in its low bits and the
// upper bits of its hash above them, so a probe rarely reads an entry that
// does not match. Growing reallocates both arrays and moves the entries, so
// iterators and pointers to entries are invalidated by any insertion; the
// table itself may be held by pointer.
//
// Iteration visits every entry once, in insertion order. Lookups take any
// text convertible to std::string_view and never build a std::string. Not
// safe to modify while another thread reads; concurrent reads are safe.
//
// `Entry` is the stored element and `KeyOf` gives its key.
template <typename Entry, const std::string& (*KeyOf)(const Entry&)>
class FlatCodeTable {
 public:
  using key_type = std::string;
  using value_type = Entry;
  using size_type = size_t;
  using const_iterator = const Entry*;
  using iterator = const Entry*;

  FlatCodeTable() = default;

  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const_iterator begin() const { return entries_.data(); }
  const_iterator end() const { return entries_.data() + entries_.size(); }

  const_iterator find(std::string_view key) const {
    const uint32_t index = IndexOf(key, HashCode(key));
    return index == kAbsent ? end() : begin() + index;
  }
  size_t count(std::string_view key) const { return find(key) == end() ? 0 : 1; }

  // Room for `count` entries without growing.
  void reserve(size_t count) {
    entries_.reserve(count);
    if (count > Capacity() - Capacity() / 4) Rehash(SlotCountFor(count));
  }

  // Releases unused room of the entry array (after a table has been filled).
  void shrink_to_fit() { entries_.shrink_to_fit(); }

  void clear() {
    entries_.clear();
    slots_.clear();
    mask_ = 0;
  }

  // The same entries, in any order.
  friend bool operator==(const FlatCodeTable& a, const FlatCodeTable& b) {
    if (a.size() != b.size()) return false;
    for (const Entry& entry : a) {
      const_iterator other = b.find(KeyOf(entry));
      if (other == b.end() || !(*other == entry)) return false;
    }
    return true;
  }
  friend bool operator!=(const FlatCodeTable& a, const FlatCodeTable& b) { return !(a == b); }

 protected:
  static constexpr uint32_t kAbsent = UINT32_MAX;

  // The index of the entry with `key`, or of a new entry made by `make`
  // (which must append exactly one entry with that key), and whether it was
  // made.
  template <typename Make>
  std::pair<uint32_t, bool> FindOrAppend(std::string_view key, Make&& make) {
    const uint32_t hash = HashCode(key);
    if (slots_.empty()) Rehash(kMinSlots);
    for (uint32_t i = hash & mask_;; i = (i + 1) & mask_) {
      const uint32_t slot = slots_[i];
      if (slot == 0) {
        if (entries_.size() + 1 > Capacity() - Capacity() / 4) {
          Rehash(static_cast<uint32_t>(slots_.size()) * 2);
          return FindOrAppend(key, std::forward<Make>(make));
        }
        const uint32_t index = static_cast<uint32_t>(entries_.size());
        make();
        slots_[i] = (hash & ~mask_) | (index + 1);
        return {index, true};
      }
      if ((slot & ~mask_) == (hash & ~mask_)) {
        const uint32_t index = (slot & mask_) - 1;
        if (KeyOf(entries_[index]) == key) return {index, false};
      }
    }
  }

  std::vector<Entry> entries_;

 private:
  static constexpr uint32_t kMinSlots = 8;

  size_t Capacity() const { return slots_.size(); }

  // The smallest power of two whose three quarters hold `count`.
  static uint32_t SlotCountFor(size_t count) {
    uint32_t slots = kMinSlots;
    while (slots - slots / 4 < count) {
      if (slots > UINT32_MAX / 2) throw std::length_error("FlatCodeTable too large");
      slots *= 2;
    }
    return slots;
  }

  uint32_t IndexOf(std::string_view key, uint32_t hash) const {
    if (slots_.empty()) return kAbsent;
    for (uint32_t i = hash & mask_;; i = (i + 1) & mask_) {
      const uint32_t slot = slots_[i];
      if (slot == 0) return kAbsent;
      if ((slot & ~mask_) == (hash & ~mask_)) {
        const uint32_t index = (slot & mask_) - 1;
        if (KeyOf(entries_[index]) == key) return index;
      }
    }
  }

  // Rebuilds the slots for `slotCount` (a power of two) from the entries.
  void Rehash(uint32_t slotCount) {
    slots_.assign(slotCount, 0);
    mask_ = slotCount - 1;
    for (uint32_t index = 0; index < entries_.size(); ++index) {
      const uint32_t hash = HashCode(KeyOf(entries_[index]));
      uint32_t i = hash & mask_;
      while (slots_[i] != 0) i = (i + 1) & mask_;
      slots_[i] = (hash & ~mask_) | (index + 1);
    }
  }

  // Each slot: 0 when empty, else (hash & ~mask_) | (entry index + 1). The
  // load stays at most three quarters, so an index + 1 fits below the mask.
  std::vector<uint32_t> slots_;
  uint32_t mask_ = 0;
};

namespace flat_code_table_internal {
inline const std::string& PairKey(const std::pair<std::string, int32_t>& entry) {
  return entry.first;
}
inline const std::string& SelfKey(const std::string& entry) { return entry; }
}  // namespace flat_code_table_internal

// Code -> rank. A later assignment to the same code replaces its rank.
class FlatCodeMap
    : public FlatCodeTable<std::pair<std::string, int32_t>, flat_code_table_internal::PairKey> {
 public:
  using mapped_type = int32_t;

  FlatCodeMap() = default;
  // Like insert for each entry: the first of two equal codes is kept.
  FlatCodeMap(std::initializer_list<value_type> entries) {
    reserve(entries.size());
    for (const value_type& entry : entries) emplace(entry.first, entry.second);
  }

  // The rank of `code`, inserting 0 when absent.
  int32_t& operator[](std::string_view code) {
    return entries_[FindOrAppend(code, [&] { entries_.emplace_back(std::string(code), 0); }).first]
        .second;
  }

  // Sets the rank of `code`, taking the string when the code is new.
  void insert_or_assign(std::string&& code, int32_t rank) {
    const std::string_view key = code;
    const auto found = FindOrAppend(key, [&] { entries_.emplace_back(std::move(code), rank); });
    if (!found.second) entries_[found.first].second = rank;
  }

  // Inserts (code, rank) unless `code` is present; the present entry wins.
  std::pair<const_iterator, bool> emplace(std::string_view code, int32_t rank) {
    const auto found = FindOrAppend(code, [&] { entries_.emplace_back(std::string(code), rank); });
    return {begin() + found.first, found.second};
  }
  std::pair<const_iterator, bool> insert(const value_type& entry) {
    return emplace(entry.first, entry.second);
  }

  // The rank of `code`; throws std::out_of_range when absent.
  const int32_t& at(std::string_view code) const {
    const_iterator it = find(code);
    if (it == end()) throw std::out_of_range("code not in list");
    return it->second;
  }
};

// A set of codes. Inserting a present code changes nothing.
class FlatCodeSet : public FlatCodeTable<std::string, flat_code_table_internal::SelfKey> {
 public:
  FlatCodeSet() = default;
  FlatCodeSet(std::initializer_list<std::string> codes) {
    reserve(codes.size());
    for (const std::string& code : codes) insert(code);
  }

  std::pair<const_iterator, bool> insert(std::string_view code) {
    const auto found = FindOrAppend(code, [&] { entries_.emplace_back(code); });
    return {begin() + found.first, found.second};
  }
  std::pair<const_iterator, bool> emplace(std::string_view code) { return insert(code); }
};

}  // namespace kelda

#endif  // KELDA_REFDATA_FLAT_CODE_TABLE_H_
