#ifndef KELDA_REFDATA_SHORT_CODE_IDS_H_
#define KELDA_REFDATA_SHORT_CODE_IDS_H_

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "refdata/flat_code_table.h"

namespace kelda {

// A loader's memo of the dictionary ids of the codes it has met, for codes
// of up to eight bytes, which are nearly all of them. A dictionary lookup
// reads a slot, an entry and the code's text, three places far apart in a
// table of a whole release; here a slot holds the code's bytes and its id
// together, so a code met before costs one read in a table a fraction of the
// size. Longer codes go to the dictionary itself.
//
// Ids are the dictionary's, handed out by it in the order codes are first
// met, so a load interning through the memo numbers codes exactly as one
// interning directly. The dictionary is borrowed and must outlive the memo;
// nothing else may intern into it while the memo is in use. One thread.
class ShortCodeIds {
 public:
  static constexpr size_t kLongestCode = 8;

  explicit ShortCodeIds(CodeDictionary* dictionary) : dictionary_(dictionary) { Resize(kMinSlots); }
  ShortCodeIds(const ShortCodeIds&) = delete;
  ShortCodeIds& operator=(const ShortCodeIds&) = delete;

  // The dictionary id of `code`, interned when new; `hash` is HashCode(code).
  uint32_t Intern(std::string_view code, uint32_t hash) {
    if (code.size() > kLongestCode) return dictionary_->Intern(code, hash);
    uint32_t first = 0;
    uint32_t last = 0;
    KeyOf(code, first, last);
    const uint32_t size = static_cast<uint32_t>(code.size());
    for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
      Slot& slot = slots_[i];
      if (slot.first == first && slot.last == last && (slot.idAndTag & kTagMask) == size + 1) {
        return slot.idAndTag >> kTagBits;
      }
      if (slot.idAndTag == 0) {
        const uint32_t id = dictionary_->Intern(code, hash);
        // An id too large to keep is simply not memoised.
        if (id > UINT32_MAX >> kTagBits) return id;
        const Slot added{first, last, id << kTagBits | (size + 1)};
        if (used_ + 1 > slots_.size() - slots_.size() / 8) {
          Resize(slots_.size() * 2);
          Place(added, hash);
        } else {
          slot = added;
        }
        ++used_;
        return id;
      }
    }
  }

 private:
  static constexpr size_t kMinSlots = 1024;

  // The low bits of a slot's idAndTag: 0 when the slot is empty, else the
  // code's size + 1.
  static constexpr uint32_t kTagBits = 4;
  static constexpr uint32_t kTagMask = (uint32_t{1} << kTagBits) - 1;

  // Twelve bytes, so the slots of a release's codes stay small enough for
  // the cache.
  struct Slot {
    uint32_t first;  // KeyOf the code
    uint32_t last;
    uint32_t idAndTag;  // id << kTagBits | tag
  };

  // Together with the size, tells codes of up to eight bytes apart: their
  // first and last four bytes, or the bytes themselves when fewer.
  static void KeyOf(std::string_view code, uint32_t& first, uint32_t& last) {
    const char* bytes = code.data();
    const size_t size = code.size();
    if (size >= 4) {
      std::memcpy(&first, bytes, 4);
      std::memcpy(&last, bytes + size - 4, 4);
      return;
    }
    first = 0;
    last = 0;
    for (size_t i = 0; i < size; ++i) {
      first |= uint32_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
    }
  }

  void Place(const Slot& placed, uint32_t hash) {
    size_t i = hash & mask_;
    while (slots_[i].idAndTag != 0) i = (i + 1) & mask_;
    slots_[i] = placed;
  }

  // Rehashes into `count` slots (a power of two), each code's hash taken
  // again from the dictionary's copy of it.
  void Resize(size_t count) {
    std::vector<Slot> old(count, Slot{0, 0, 0});
    old.swap(slots_);
    mask_ = count - 1;
    for (const Slot& slot : old) {
      if (slot.idAndTag != 0) Place(slot, HashCode(dictionary_->Text(slot.idAndTag >> kTagBits)));
    }
  }

  CodeDictionary* const dictionary_;  // borrowed
  std::vector<Slot> slots_;
  size_t mask_ = 0;
  size_t used_ = 0;
};

}  // namespace kelda

#endif  // KELDA_REFDATA_SHORT_CODE_IDS_H_
