#ifndef KELDA_MATCHING_CANDIDATE_SET_H_
#define KELDA_MATCHING_CANDIDATE_SET_H_

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kelda {

// A set of slot numbers (the entries and outputs of one rule set): a bit per
// slot, starting empty. A pass touches few of the words, so a word is
// cleared only when first written, and a bit per word says which words were
// written; creating the set clears only those bits (one word per 4096
// slots), never the whole set. Sets of up to 32768 slots live on the stack,
// larger ones take two heap blocks. Belongs to one call; not shared.
class CandidateSet {
 public:
  // An empty set of `words` words (64 slots each).
  explicit CandidateSet(size_t words)
      : size_(words),
        heap_(size_ > kInlineWords ? new uint64_t[size_] : nullptr),
        heapWritten_(size_ > kInlineWords ? std::make_unique<uint64_t[]>(WrittenWordsFor(size_))
                                          : nullptr),
        words_(heap_ ? heap_.get() : inline_),
        written_(heapWritten_ ? heapWritten_.get() : inlineWritten_) {
    if (!heapWritten_) {
      for (uint64_t& word : inlineWritten_) word = 0;
    }
  }
  CandidateSet(const CandidateSet&) = delete;
  CandidateSet& operator=(const CandidateSet&) = delete;

  void Add(uint32_t slot) {
    const size_t w = slot / 64;
    if (!Written(w)) {
      written_[w / 64] |= uint64_t{1} << (w % 64);
      words_[w] = 0;
    }
    words_[w] |= uint64_t{1} << (slot % 64);
  }
  template <typename Slots>
  void Add(const Slots& slots) {
    for (uint32_t slot : slots) Add(slot);
  }
  bool Has(uint32_t slot) const { return (word(slot / 64) >> (slot % 64) & 1) != 0; }

  size_t words() const { return size_; }
  uint64_t word(size_t w) const { return Written(w) ? words_[w] : 0; }
  // A bit per word of words 64 * group .. 64 * group + 63: set for the
  // words that may hold slots. The words of the others are 0.
  uint64_t wordsInUse(size_t group) const { return written_[group]; }
  // The slot of the lowest set bit of `bits`, a value of word `w`.
  static uint32_t IndexOf(size_t w, uint64_t bits) {
    return static_cast<uint32_t>(w * 64 + LowestBit(bits));
  }

 private:
  static constexpr size_t kInlineWords = 512;

  static size_t WrittenWordsFor(size_t words) { return (words + 63) / 64; }
  bool Written(size_t w) const { return (written_[w / 64] >> (w % 64) & 1) != 0; }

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
  std::unique_ptr<uint64_t[]> heap_;  // not cleared: words are cleared when first written
  std::unique_ptr<uint64_t[]> heapWritten_;
  uint64_t inline_[kInlineWords];  // likewise
  uint64_t inlineWritten_[kInlineWords / 64];
  uint64_t* words_;
  uint64_t* written_;
};

}  // namespace kelda

#endif  // KELDA_MATCHING_CANDIDATE_SET_H_
