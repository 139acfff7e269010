#ifndef KELDA_RULES_RULE_CANDIDATES_H_
#define KELDA_RULES_RULE_CANDIDATES_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace kelda {

// A set of rule indexes of one rule set, walked in ascending order. A bit
// per rule; sets of up to 4096 rules live on the stack, larger ones take one
// heap block. Belongs to one call; not shared.
class RuleCandidates {
 public:
  // Starts as a copy of `initial` (one word per 64 rules).
  explicit RuleCandidates(const std::vector<uint64_t>& initial)
      : size_(initial.size()),
        heap_(size_ > kInlineWords ? std::make_unique<uint64_t[]>(size_) : nullptr),
        words_(heap_ ? heap_.get() : inline_) {
    for (size_t i = 0; i < size_; ++i) words_[i] = initial[i];
  }
  RuleCandidates(const RuleCandidates&) = delete;
  RuleCandidates& operator=(const RuleCandidates&) = delete;

  void Add(uint32_t rule) { words_[rule / 64] |= uint64_t{1} << (rule % 64); }
  void Add(const std::vector<uint32_t>& rules) {
    for (uint32_t rule : rules) Add(rule);
  }

  // Calls `visit(rule)` for every member in ascending order.
  template <typename Visit>
  void ForEach(Visit&& visit) const {
    for (size_t w = 0; w < size_; ++w) {
      for (uint64_t bits = words_[w]; bits != 0; bits &= bits - 1) {
        visit(static_cast<uint32_t>(w * 64 + LowestBit(bits)));
      }
    }
  }

 private:
  static constexpr size_t kInlineWords = 64;

  static unsigned LowestBit(uint64_t bits) {
#if defined(__GNUC__)
    return static_cast<unsigned>(__builtin_ctzll(bits));
#else
    unsigned n = 0;
    while ((bits & 1) == 0) {
      bits >>= 1;
      ++n;
    }
    return n;
#endif
  }

  size_t size_;
  std::unique_ptr<uint64_t[]> heap_;
  uint64_t inline_[kInlineWords];
  uint64_t* words_;
};

}  // namespace kelda

#endif  // KELDA_RULES_RULE_CANDIDATES_H_
