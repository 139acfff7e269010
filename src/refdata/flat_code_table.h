#ifndef KELDA_REFDATA_FLAT_CODE_TABLE_H_
#define KELDA_REFDATA_FLAT_CODE_TABLE_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "refdata/hash_seed.h"
#include "refdata/table_arena.h"

namespace kelda {

// The first eight bytes of a code (zero-filled past its end) as two
// little-endian words, read in place: the hash of a code of up to eight
// bytes mixes them, and a table's entry keeps the first.
struct CodePrefix {
  uint32_t low;
  uint32_t high;
};

inline uint32_t LittleEndianWord(const char* p) {
  return static_cast<uint32_t>(static_cast<unsigned char>(p[0])) |
         static_cast<uint32_t>(static_cast<unsigned char>(p[1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(p[2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(p[3])) << 24;
}

inline CodePrefix PrefixOf(std::string_view code) {
  const char* p = code.data();
  const size_t n = code.size();
  if (n >= 8) return {LittleEndianWord(p), LittleEndianWord(p + 4)};
  if (n > 4) {
    // The word that ends the code, shifted so its first byte is the fifth.
    return {LittleEndianWord(p), LittleEndianWord(p + n - 4) >> (8 * (8 - n))};
  }
  if (n == 4) return {LittleEndianWord(p), 0};
  if (n == 0) return {0, 0};
  // Bytes 0, n / 2 and n - 1 are every byte of a code of one to three.
  const auto byte = [p](size_t i) {
    return static_cast<uint32_t>(static_cast<unsigned char>(p[i])) << (8 * i);
  };
  return {byte(0) | byte(n / 2) | byte(n - 1), 0};
}

// The hash of a code as the flat tables use it: 32-bit arithmetic only, so
// it costs the same in a 32-bit process. Codes are short; four bytes are
// mixed per step and the length seeds the state, so codes that differ only
// by trailing NUL bytes still differ. The process's seed (hash_seed.h)
// enters the state first, so collisions found for one process are none in
// another.
namespace flat_code_hash {

inline uint32_t Start(size_t size, uint32_t seed) {
  return 0x9E3779B9u ^ static_cast<uint32_t>(size) ^ seed;
}
inline uint32_t Step(uint32_t h, uint32_t word) {
  h = (h ^ word) * 0x85EBCA6Bu;
  return h ^ (h >> 15);
}
inline uint32_t Finish(uint32_t h, uint32_t tail) {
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

}  // namespace flat_code_hash

// The hash of a code of up to eight bytes from its prefix (PrefixOf): the
// words the hash mixes are the prefix's, so a lookup reads the code once.
inline uint32_t SeededShortCodeHash(CodePrefix prefix, size_t size, uint32_t seed) {
  uint32_t h = flat_code_hash::Start(size, seed);
  if (size < 4) return flat_code_hash::Finish(h, prefix.low);
  h = flat_code_hash::Step(h, prefix.low);
  if (size < 8) return flat_code_hash::Finish(h, prefix.high);
  return flat_code_hash::Finish(flat_code_hash::Step(h, prefix.high), 0);
}

inline uint32_t SeededHashCode(std::string_view code, uint32_t seed) {
  if (code.size() <= sizeof(CodePrefix)) {
    return SeededShortCodeHash(PrefixOf(code), code.size(), seed);
  }
  const char* p = code.data();
  size_t n = code.size();
  uint32_t h = flat_code_hash::Start(n, seed);
  for (; n >= 4; p += 4, n -= 4) h = flat_code_hash::Step(h, LittleEndianWord(p));
  return flat_code_hash::Finish(h, PrefixOf(std::string_view(p, n)).low);
}

inline uint32_t HashCode(std::string_view code) { return SeededHashCode(code, HashSeed()); }

// Whether `size` bytes at `a` and `b` are equal. Codes and names are short,
// and for them a loop in line costs less than calling memcmp.
inline bool SameBytes(const char* a, const char* b, size_t size) {
  if (size > 16) return std::memcmp(a, b, size) == 0;
  for (size_t i = 0; i < size; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// The code of a table entry, viewed in place. It converts to std::string for
// callers that keep codes as strings.
class CodeText : public std::string_view {
 public:
  CodeText(const char* data, size_t size) : std::string_view(data, size) {}
  operator std::string() const { return std::string(data(), size()); }
};

// A hash table of codes (byte strings, compared exactly) with open
// addressing, for the inner tables of the reference data: a code list maps
// each code to a rank, a validation list holds each code once.
//
// Memory is a few arrays per table, never a node per entry: the code bytes
// one after another in one arena; per entry its place in the arena, its
// length, its value and its first four bytes, in insertion order; and
// 32-bit slots, probed linearly, each holding an entry's index in its low
// bits and the upper bits of its hash above them, so a probe rarely reads
// an entry that does not match. A lookup reads the slots' line and, when a
// tag matches, the entry's: a code of up to four bytes (nearly every code)
// is compared there, and its rank read there, never its text. Slots of four
// bytes keep a miss, the usual lookup, to one line of a small array. Growing
// reallocates the arrays, so iterators (and views of codes) are invalidated
// by any insertion; the table itself may be held by pointer.
//
// A table filled from a CodeDictionary (below) has no arena of its own: its
// entries carry the code's dictionary id, which names the dictionary's copy
// of the code, so equal codes of many tables are stored once and are known
// equal by their ids. The dictionary is borrowed and must
// outlive the table (and a moved-to table). A copy of the table copies the
// codes into an arena of its own, as does adding a code by its text.
//
// Iteration visits every entry once, in insertion order. Lookups take any
// text convertible to std::string_view and never build a std::string.
// Concurrent reads are safe; a modification must not overlap any access.
class FlatCodeTable {
 public:
  FlatCodeTable() = default;
  FlatCodeTable(const FlatCodeTable& other)
      : entries_(other.entries_),
        arena_(other.arena_),
        slots_(other.slots_),
        mask_(other.mask_),
        seed_(other.seed_),
        textSource_(other.textSource_) {
    if (textSource_ != nullptr) OwnTheCodes();
  }
  FlatCodeTable& operator=(const FlatCodeTable& other) {
    if (this == &other) return *this;
    entries_ = other.entries_;
    arena_ = other.arena_;
    slots_ = other.slots_;
    mask_ = other.mask_;
    seed_ = other.seed_;
    textSource_ = other.textSource_;
    if (textSource_ != nullptr) OwnTheCodes();
    return *this;
  }
  FlatCodeTable(FlatCodeTable&&) = default;
  FlatCodeTable& operator=(FlatCodeTable&&) = default;
  ~FlatCodeTable() = default;

  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  // The bytes of the codes in the table's own arena (none when its codes
  // are a dictionary's).
  size_t codeBytes() const { return arena_.size(); }

  // The table whose arena holds this table's codes and whose entry indexes
  // are the ids the entries carry, or null when the codes are its own.
  const FlatCodeTable* textSource() const { return textSource_; }

  // The most slots a lookup of a stored code reads: a table whose codes
  // pile up in one run of slots shows it here.
  size_t longestProbe() const {
    size_t longest = 0;
    for (uint32_t i = 0; i < slots_.size(); ++i) {
      if (slots_[i] == 0) continue;
      const uint32_t home =
          SeededHashCode(CodeOf(entries_[(slots_[i] & mask_) - 1]), seed_) & mask_;
      longest = std::max<size_t>(longest, ((i - home) & mask_) + 1);
    }
    return longest;
  }

  // Room for `count` entries whose codes total `codeBytes` bytes.
  void reserve(size_t count, size_t codeBytes = 0) {
    entries_.reserve(count);
    arena_.reserve(codeBytes);
    if (count > MaxLoad()) Rehash(SlotCountFor(count));
  }

  // Takes the table's memory from now on from `arena` (null: operator new),
  // which must outlive the table's use. Only for an empty table.
  void AllocateFrom(TableArena* arena) {
    const ArenaAllocator<char> allocator(arena);
    entries_ = ArenaVector<Entry>(allocator);
    arena_ = ArenaVector<char>(allocator);
    slots_ = ArenaVector<uint32_t>(allocator);
    mask_ = 0;
  }

  void clear() {
    entries_.clear();
    arena_.clear();
    slots_.clear();
    mask_ = 0;
    textSource_ = nullptr;
  }

 protected:
  struct Entry {
    // The code's id in textSource_ when the table has one, else the offset
    // of the code in the table's own arena.
    uint32_t ref;
    uint32_t size;
    int32_t value;
    uint32_t prefix;  // PrefixOf(code).low
  };
  static constexpr uint32_t kAbsent = UINT32_MAX;

  CodeText CodeOf(const Entry& entry) const {
    if (textSource_ != nullptr) return textSource_->CodeOf(textSource_->entries_[entry.ref]);
    return CodeText(arena_.data() + entry.ref, entry.size);
  }

  uint32_t IndexOf(std::string_view code) const {
    if (slots_.empty()) return kAbsent;
    const CodePrefix prefix = PrefixOf(code);
    const uint32_t hash = code.size() <= sizeof(CodePrefix)
                              ? SeededShortCodeHash(prefix, code.size(), seed_)
                              : SeededHashCode(code, seed_);
    for (uint32_t i = hash & mask_;; i = (i + 1) & mask_) {
      const uint32_t slot = slots_[i];
      if (slot == 0) return kAbsent;
      if ((slot & ~mask_) == (hash & ~mask_)) {
        const uint32_t index = (slot & mask_) - 1;
        if (Equals(entries_[index], code, prefix.low)) return index;
      }
    }
  }

  // The index of the entry of `code`, appended with `value` when absent, and
  // whether it was appended.
  std::pair<uint32_t, bool> FindOrAppend(std::string_view code, int32_t value) {
    return FindOrAppendHashed(code, HashCode(code), value);
  }

  // The same with `hash` = HashCode(code) already known. An appended code
  // is copied into the table's own arena.
  std::pair<uint32_t, bool> FindOrAppendHashed(std::string_view code, uint32_t hash,
                                               int32_t value) {
    if (textSource_ != nullptr) OwnTheCodes();
    if (entries_.size() + 1 > MaxLoad()) Grow();
    const uint32_t prefix = PrefixOf(code).low;
    uint32_t i = 0;
    const uint32_t found = ProbeForAppend(
        hash, [&](const Entry& entry) { return Equals(entry, code, prefix); }, &i);
    if (found != kAbsent) return {found, false};
    const uint32_t index = static_cast<uint32_t>(entries_.size());
    entries_.push_back(Entry{AppendCode(code), static_cast<uint32_t>(code.size()), value, prefix});
    slots_[i] = (hash & ~mask_) | (index + 1);
    return {index, true};
  }

  // The index of the entry of code `id` of `dictionary` (whose hash is
  // `hash`), appended with `value` when absent, and whether it was appended.
  // Ids are compared, never bytes. A table that holds codes of its own, or of
  // another dictionary, takes the code by its text instead.
  std::pair<uint32_t, bool> FindOrAppendId(const FlatCodeTable& dictionary, uint32_t id,
                                           uint32_t hash, int32_t value) {
    const Entry& known = dictionary.entries_[id];
    if (textSource_ != &dictionary) {
      if (!entries_.empty() || textSource_ != nullptr) {
        return FindOrAppendHashed(dictionary.CodeOf(known), hash, value);
      }
      arena_.clear();
      textSource_ = &dictionary;
    }
    if (entries_.size() + 1 > MaxLoad()) Grow();
    uint32_t i = 0;
    const uint32_t found = ProbeForAppend(
        hash, [id](const Entry& entry) { return entry.ref == id; }, &i);
    if (found != kAbsent) return {found, false};
    const uint32_t index = static_cast<uint32_t>(entries_.size());
    entries_.push_back(Entry{id, known.size, value, known.prefix});
    slots_[i] = (hash & ~mask_) | (index + 1);
    return {index, true};
  }

  bool SameEntries(const FlatCodeTable& other) const {
    if (size() != other.size()) return false;
    for (const Entry& entry : entries_) {
      const uint32_t index = other.IndexOf(CodeOf(entry));
      if (index == kAbsent || other.entries_[index].value != entry.value) return false;
    }
    return true;
  }

  ArenaVector<Entry> entries_;

 private:
  static constexpr uint32_t kMinSlots = 8;

  // At most three quarters of the slots are used, so an entry index + 1
  // always fits below the mask.
  size_t MaxLoad() const { return slots_.size() - slots_.size() / 4; }

  // Follows the slots of `hash`: the index of the first entry `matches`
  // accepts, or kAbsent with `*freeSlot` set to the empty slot where a new
  // entry of that hash goes.
  template <typename Matches>
  uint32_t ProbeForAppend(uint32_t hash, Matches matches, uint32_t* freeSlot) const {
    for (uint32_t i = hash & mask_;; i = (i + 1) & mask_) {
      const uint32_t slot = slots_[i];
      if (slot == 0) {
        *freeSlot = i;
        return kAbsent;
      }
      if ((slot & ~mask_) == (hash & ~mask_)) {
        const uint32_t index = (slot & mask_) - 1;
        if (matches(entries_[index])) return index;
      }
    }
  }

  // Whether `entry` is of `code`, whose first four bytes are `prefix`: a
  // code of up to four bytes is all in the entry.
  bool Equals(const Entry& entry, std::string_view code, uint32_t prefix) const {
    return entry.size == code.size() && entry.prefix == prefix &&
           (code.size() <= sizeof(prefix) ||
            SameBytes(CodeOf(entry).data(), code.data(), code.size()));
  }

  // Copies the dictionary's codes of the entries into an arena of the
  // table's own; the entries keep their places.
  // The entries change only once the copy is made, so a failed allocation
  // leaves the table as it was.
  void OwnTheCodes() {
    ArenaVector<char> own(arena_.get_allocator());
    for (const Entry& entry : entries_) {
      if (own.size() + entry.size > UINT32_MAX) throw std::length_error("FlatCodeTable too large");
      const CodeText code = CodeOf(entry);
      own.insert(own.end(), code.begin(), code.end());
    }
    uint32_t offset = 0;
    for (Entry& entry : entries_) {
      entry.ref = offset;
      offset += entry.size;
    }
    arena_.swap(own);
    textSource_ = nullptr;
  }

  static uint32_t SlotCountFor(size_t count) {
    uint32_t slots = kMinSlots;
    while (slots - slots / 4 < count) {
      if (slots > UINT32_MAX / 2) throw std::length_error("FlatCodeTable too large");
      slots *= 2;
    }
    return slots;
  }

  void Grow() { Rehash(slots_.empty() ? kMinSlots : SlotCountFor(entries_.size() + 1)); }

  // The offset of a copy of `code` at the end of the arena. `code` may lie
  // in the arena itself (a code taken from this table).
  uint32_t AppendCode(std::string_view code) {
    const size_t offset = arena_.size();
    if (offset + code.size() > UINT32_MAX) throw std::length_error("FlatCodeTable too large");
    const char* base = arena_.data();
    if (!code.empty() && std::less_equal<const char*>()(base, code.data()) &&
        std::less<const char*>()(code.data(), base + offset)) {
      const size_t from = static_cast<size_t>(code.data() - base);
      arena_.resize(offset + code.size());
      std::memcpy(&arena_[offset], &arena_[from], code.size());
    } else {
      arena_.insert(arena_.end(), code.begin(), code.end());
    }
    return static_cast<uint32_t>(offset);
  }

  // Rebuilds the slots for `slotCount` (a power of two) from the entries.
  void Rehash(uint32_t slotCount) {
    slots_.assign(slotCount, 0);
    mask_ = slotCount - 1;
    seed_ = HashSeed();
    for (uint32_t index = 0; index < entries_.size(); ++index) {
      const uint32_t hash = SeededHashCode(CodeOf(entries_[index]), seed_);
      uint32_t i = hash & mask_;
      while (slots_[i] != 0) i = (i + 1) & mask_;
      slots_[i] = (hash & ~mask_) | (index + 1);
    }
  }

  ArenaVector<char> arena_;
  // Each slot: 0 when empty, else (hash & ~mask_) | (entry index + 1).
  ArenaVector<uint32_t> slots_;
  uint32_t mask_ = 0;
  // The process's HashSeed(), read with the slots rather than through its
  // guard on every lookup.
  uint32_t seed_ = 0;
  const FlatCodeTable* textSource_ = nullptr;  // borrowed
};

// Every distinct code of a load, each stored once and numbered densely from
// 0 in the order first met: the code tables filled from it share its copy of
// each code, and an index over many tables tells codes apart by their ids
// without hashing them again. Its hash is the tables' seeded one, so codes
// crafted to collide pile up no more here than in a table.
class CodeDictionary : public FlatCodeTable {
 public:
  static constexpr uint32_t kNoCode = UINT32_MAX;

  // The id of `code`, added when absent; `hash` is HashCode(code).
  uint32_t Intern(std::string_view code, uint32_t hash) {
    return FindOrAppendHashed(code, hash, 0).first;
  }
  uint32_t Intern(std::string_view code) { return Intern(code, HashCode(code)); }

  // The id of `code`, or kNoCode.
  uint32_t Find(std::string_view code) const {
    const uint32_t index = IndexOf(code);
    return index == kAbsent ? kNoCode : index;
  }

  // The code of `id` (< size()); valid until the next Intern of a new code.
  CodeText Text(uint32_t id) const { return CodeOf(entries_[id]); }
};

// Code -> rank. A later assignment to the same code replaces its rank.
class FlatCodeMap : public FlatCodeTable {
 public:
  // What iteration yields: the code and a reference to its stored rank.
  struct value_type {
    CodeText first;
    const int32_t& second;
  };
  using key_type = std::string;
  using mapped_type = int32_t;
  using size_type = size_t;

  class const_iterator {
   public:
    using value_type = FlatCodeMap::value_type;
    using difference_type = std::ptrdiff_t;
    using iterator_category = std::forward_iterator_tag;
    struct pointer {
      value_type entry;
      const value_type* operator->() const { return &entry; }
    };
    using reference = value_type;

    const_iterator() = default;
    value_type operator*() const { return {map_->CodeOf(*entry_), entry_->value}; }
    pointer operator->() const { return {**this}; }
    const_iterator& operator++() {
      ++entry_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator old = *this;
      ++entry_;
      return old;
    }
    friend bool operator==(const_iterator a, const_iterator b) { return a.entry_ == b.entry_; }
    friend bool operator!=(const_iterator a, const_iterator b) { return a.entry_ != b.entry_; }

   private:
    friend class FlatCodeMap;
    const_iterator(const FlatCodeMap* map, const Entry* entry) : map_(map), entry_(entry) {}
    const FlatCodeMap* map_ = nullptr;
    const Entry* entry_ = nullptr;
  };
  using iterator = const_iterator;

  FlatCodeMap() = default;
  // Like insert for each entry: the first of two equal codes is kept.
  FlatCodeMap(std::initializer_list<std::pair<std::string_view, int32_t>> entries) {
    reserve(entries.size());
    for (const auto& entry : entries) emplace(entry.first, entry.second);
  }

  const_iterator begin() const { return {this, entries_.data()}; }
  const_iterator end() const { return {this, entries_.data() + entries_.size()}; }
  const_iterator find(std::string_view code) const {
    const uint32_t index = IndexOf(code);
    return index == kAbsent ? end() : At(index);
  }
  size_t count(std::string_view code) const { return IndexOf(code) == kAbsent ? 0 : 1; }

  // The rank of `code`; throws std::out_of_range when absent.
  const int32_t& at(std::string_view code) const {
    const uint32_t index = IndexOf(code);
    if (index == kAbsent) throw std::out_of_range("code not in list");
    return entries_[index].value;
  }

  // The rank of `code`, inserting 0 when absent.
  int32_t& operator[](std::string_view code) { return entries_[FindOrAppend(code, 0).first].value; }

  // Sets the rank of `code`, creating or replacing.
  void insert_or_assign(std::string_view code, int32_t rank) {
    const auto found = FindOrAppend(code, rank);
    if (!found.second) entries_[found.first].value = rank;
  }

  // insert_or_assign for code `id` of `dictionary`, whose hash is `hash`
  // (HashCode of its text). A map filled only so shares the dictionary's
  // codes (textSource()).
  void insert_or_assign_id(const CodeDictionary& dictionary, uint32_t id, uint32_t hash,
                           int32_t rank) {
    const auto found = FindOrAppendId(dictionary, id, hash, rank);
    if (!found.second) entries_[found.first].value = rank;
  }

  // Calls fn(code id, rank) for each entry in insertion order: the ids of
  // textSource(), so only for a map that has one.
  template <typename Fn>
  void ForEachCodeId(Fn fn) const {
    const bool shared = textSource() != nullptr;
    for (const Entry& entry : entries_) fn(shared ? entry.ref : kAbsent, entry.value);
  }

  // Inserts (code, rank) unless `code` is present; the present entry wins.
  std::pair<const_iterator, bool> emplace(std::string_view code, int32_t rank) {
    const auto found = FindOrAppend(code, rank);
    return {At(found.first), found.second};
  }
  std::pair<const_iterator, bool> insert(const std::pair<std::string_view, int32_t>& entry) {
    return emplace(entry.first, entry.second);
  }

  friend bool operator==(const FlatCodeMap& a, const FlatCodeMap& b) { return a.SameEntries(b); }
  friend bool operator!=(const FlatCodeMap& a, const FlatCodeMap& b) { return !(a == b); }

 private:
  const_iterator At(uint32_t index) const { return {this, entries_.data() + index}; }
};

// A set of codes. Inserting a present code changes nothing.
class FlatCodeSet : public FlatCodeTable {
 public:
  using key_type = std::string;
  using value_type = CodeText;
  using size_type = size_t;

  class const_iterator {
   public:
    using value_type = CodeText;
    using difference_type = std::ptrdiff_t;
    using iterator_category = std::forward_iterator_tag;
    using pointer = const CodeText*;
    using reference = CodeText;

    const_iterator() = default;
    CodeText operator*() const { return set_->CodeOf(*entry_); }
    const_iterator& operator++() {
      ++entry_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator old = *this;
      ++entry_;
      return old;
    }
    friend bool operator==(const_iterator a, const_iterator b) { return a.entry_ == b.entry_; }
    friend bool operator!=(const_iterator a, const_iterator b) { return a.entry_ != b.entry_; }

   private:
    friend class FlatCodeSet;
    const_iterator(const FlatCodeSet* set, const Entry* entry) : set_(set), entry_(entry) {}
    const FlatCodeSet* set_ = nullptr;
    const Entry* entry_ = nullptr;
  };
  using iterator = const_iterator;

  FlatCodeSet() = default;
  FlatCodeSet(std::initializer_list<std::string_view> codes) {
    reserve(codes.size());
    for (std::string_view code : codes) insert(code);
  }

  const_iterator begin() const { return {this, entries_.data()}; }
  const_iterator end() const { return {this, entries_.data() + entries_.size()}; }
  const_iterator find(std::string_view code) const {
    const uint32_t index = IndexOf(code);
    return index == kAbsent ? end() : const_iterator(this, entries_.data() + index);
  }
  size_t count(std::string_view code) const { return IndexOf(code) == kAbsent ? 0 : 1; }

  std::pair<const_iterator, bool> insert(std::string_view code) {
    const auto found = FindOrAppend(code, 0);
    return {const_iterator(this, entries_.data() + found.first), found.second};
  }
  std::pair<const_iterator, bool> emplace(std::string_view code) { return insert(code); }

  friend bool operator==(const FlatCodeSet& a, const FlatCodeSet& b) { return a.SameEntries(b); }
  friend bool operator!=(const FlatCodeSet& a, const FlatCodeSet& b) { return !(a == b); }
};

}  // namespace kelda

#endif  // KELDA_REFDATA_FLAT_CODE_TABLE_H_
