#ifndef KELDA_MATCHING_CANDIDATE_SET_H_
#define KELDA_MATCHING_CANDIDATE_SET_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace kelda {

// A set of slot numbers (the entries and outputs of one rule set): a bit per
// slot. Sets of up to 32768 slots live on the stack, larger ones take one
// heap block. Belongs to one call; not shared.
class CandidateSet {
 public:
  // Starts as a copy of `initial` (one word per 64 slots).
  explicit CandidateSet(const std::vector<uint64_t>& initial)
      : size_(initial.size()),
        heap_(size_ > kInlineWords ? std::make_unique<uint64_t[]>(size_) : nullptr),
        words_(heap_ ? heap_.get() : inline_) {
    for (size_t i = 0; i < size_; ++i) words_[i] = initial[i];
  }
  // Starts empty, `words` words long.
  explicit CandidateSet(size_t words)
      : size_(words),
        heap_(size_ > kInlineWords ? std::make_unique<uint64_t[]>(size_) : nullptr),
        words_(heap_ ? heap_.get() : inline_) {
    for (size_t i = 0; i < size_; ++i) words_[i] = 0;
  }
  CandidateSet(const CandidateSet&) = delete;
  CandidateSet& operator=(const CandidateSet&) = delete;

  void Add(uint32_t slot) { words_[slot / 64] |= uint64_t{1} << (slot % 64); }
  void Add(const std::vector<uint32_t>& slots) {
    for (uint32_t slot : slots) Add(slot);
  }
  // Adds every member of `other`, a set of at most this one's length.
  void AddAll(const std::vector<uint64_t>& other) {
    for (size_t i = 0; i < other.size() && i < size_; ++i) words_[i] |= other[i];
  }
  bool Has(uint32_t slot) const { return (words_[slot / 64] >> (slot % 64) & 1) != 0; }

  size_t words() const { return size_; }
  uint64_t word(size_t w) const { return words_[w]; }
  // The slot of the lowest set bit of `bits`, a value of word `w`.
  static uint32_t IndexOf(size_t w, uint64_t bits) {
    return static_cast<uint32_t>(w * 64 + LowestBit(bits));
  }

 private:
  static constexpr size_t kInlineWords = 512;

  static unsigned LowestBit(uint64_t bits) {
#if defined(__GNUC__)
    return static_cast<unsigned>(__builtin_ctzll(bits));
#else
    unsigned n = 0;
    for (; (bits & 1) == 0; bits >>= 1) ++n;
    return n;
#endif
  }

  size_t size_;
  std::unique_ptr<uint64_t[]> heap_;
  uint64_t inline_[kInlineWords];
  uint64_t* words_;
};

}  // namespace kelda

#endif  // KELDA_MATCHING_CANDIDATE_SET_H_
