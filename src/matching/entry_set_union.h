#ifndef KELDA_MATCHING_ENTRY_SET_UNION_H_
#define KELDA_MATCHING_ENTRY_SET_UNION_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace kelda {

// The union of entry sets that the index holds (a bit per entry, one word
// per 64), read word by word without being copied: a pass joins only the
// few sets of the fields an episode has. At most `most` sets, fixed when
// made; up to eight live on the stack. The sets are borrowed; all are at
// least as long as any word read. Belongs to one call; not shared.
class EntrySetUnion {
 public:
  using Set = std::vector<uint64_t>;

  explicit EntrySetUnion(size_t most)
      : heap_(most > kInlineSets ? std::make_unique<const Set*[]>(most) : nullptr),
        sets_(heap_ ? heap_.get() : inline_) {}
  EntrySetUnion(const EntrySetUnion&) = delete;
  EntrySetUnion& operator=(const EntrySetUnion&) = delete;

  void Add(const Set* set) { sets_[count_++] = set; }

  uint64_t word(size_t w) const {
    uint64_t bits = 0;
    for (size_t i = 0; i < count_; ++i) bits |= (*sets_[i])[w];
    return bits;
  }

 private:
  static constexpr size_t kInlineSets = 8;

  std::unique_ptr<const Set*[]> heap_;
  const Set* inline_[kInlineSets];
  const Set** sets_;
  size_t count_ = 0;
};

}  // namespace kelda

#endif  // KELDA_MATCHING_ENTRY_SET_UNION_H_
