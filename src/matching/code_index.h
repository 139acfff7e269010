#ifndef KELDA_MATCHING_CODE_INDEX_H_
#define KELDA_MATCHING_CODE_INDEX_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "matching/condition_needs.h"
#include "refdata/flat_code_table.h"
#include "refdata/rule_tables.h"

namespace kelda {

// Code -> slots of a rule set. Slots wait on the codes of a list (with a
// rank filter); each distinct (list, filter) is a group whose codes are
// stored once, however many slots share it, so the index holds one pair per
// code of a group and one per slot of a group: O(codes + slots), not
// O(codes x slots).
//
// A small bit filter sits in front of the table. Most codes an episode
// carries name no slot; the filter, a few kilobytes that stay in cache,
// turns them away without touching the larger table. The filter never turns
// away a code that is in the table.
//
// Filled by Add, then Finish; read-only afterwards, safe to read from many
// threads. The lists must outlive Finish only. Lists that share a code
// dictionary (the loaded ones) are indexed by their codes' ids: each code's
// text is hashed only the first time the index meets it.
class CodeIndex {
 public:
  // `slot` waits on the codes of `list` whose rank passes `ranks`.
  void Add(const CodeList& list, RankFilter ranks, uint32_t slot);

  // Freezes the index: groups and slots sorted and distinct, filter built.
  void Finish();

  // Calls `fn(slot)` for each slot waiting on `code`. A slot waiting on two
  // groups that both hold the code is passed twice.
  template <typename Fn>
  void ForEachSlot(std::string_view code, Fn fn) const {
    if (filter_.empty()) return;
    const uint32_t hash = HashCode(code);
    if (!Has(hash) || !Has(Second(hash))) return;
    auto it = codes_.find(code);
    if (it == codes_.end()) return;
    const size_t index = static_cast<size_t>(it->second);
    for (uint32_t t = targetStart_[index]; t < targetStart_[index + 1]; ++t) {
      const uint32_t target = targets_[t];
      if ((target & kOneSlot) != 0) {
        fn(target & ~kOneSlot);
        continue;
      }
      for (uint32_t s = slotStart_[target]; s < slotStart_[target + 1]; ++s) fn(slots_[s]);
    }
  }

  // The (code, group) and (group, slot) pairs held after Finish.
  size_t pairs() const { return targets_.size() + slots_.size(); }

 private:
  // Marks a target that is the only slot of its group rather than the group:
  // the usual case, read without going through the group.
  static constexpr uint32_t kOneSlot = uint32_t{1} << 31;

  static uint32_t Second(uint32_t hash) { return (hash >> 16 | hash << 16) * 0x9E3779B1u; }
  bool Has(uint32_t hash) const {
    const size_t bit = hash & mask_;
    return (filter_[bit / 64] >> (bit % 64) & 1) != 0;
  }
  void Set(uint32_t hash) {
    const size_t bit = hash & mask_;
    filter_[bit / 64] |= uint64_t{1} << (bit % 64);
  }

  using Pairs = std::vector<std::pair<uint32_t, uint32_t>>;

  // The codes of `list` that pass `ranks`, paired with `group`.
  void AddCodes(const CodeList& list, RankFilter ranks, uint32_t group);

  FlatCodeMap codes_;  // code -> its index
  // Until Finish: the dictionary whose ids the lists added carry, and per
  // id its index in codes_ (kUnseen until met).
  static constexpr uint32_t kUnseen = UINT32_MAX;
  const FlatCodeTable* dictionary_ = nullptr;
  std::vector<uint32_t> indexOfId_;
  // Until Finish: the group of each (list, filter), each group's list in
  // group order, at most how many codes they hold, and the pairs.
  struct Group {
    const CodeList* list;
    RankFilter ranks;
  };
  std::map<std::pair<const CodeList*, RankFilter>, uint32_t> groupOf_;
  std::vector<Group> groups_;
  size_t codeBound_ = 0;
  Pairs codeGroups_;  // (code index, group)
  Pairs groupSlots_;  // (group, slot)
  // After Finish: code index -> targets_[targetStart_[i] ..
  // targetStart_[i+1]), each a group or kOneSlot | slot; group ->
  // slots_[slotStart_[g] .. slotStart_[g+1]).
  std::vector<uint32_t> targetStart_;
  std::vector<uint32_t> targets_;
  std::vector<uint32_t> slotStart_;
  std::vector<uint32_t> slots_;
  std::vector<uint64_t> filter_;
  size_t mask_ = 0;
};

}  // namespace kelda

#endif  // KELDA_MATCHING_CODE_INDEX_H_
