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
    const uint64_t key = KeyOf(code);
    const uint32_t tag = static_cast<uint32_t>(code.size()) + 1;
    for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
      Slot& slot = slots_[i];
      if (slot.key == key && slot.tag == tag) return slot.id;
      if (slot.tag == 0) {
        const uint32_t id = dictionary_->Intern(code, hash);
        const Slot added{key, tag, id};
        if (used_ + 1 > slots_.size() - slots_.size() / 4) {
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

  struct Slot {
    uint64_t key;  // KeyOf the code
    uint32_t tag;  // 0: empty, else the code's size + 1
    uint32_t id;
  };

  // Together with the size, tells codes of up to eight bytes apart: their
  // first and last four bytes, or the bytes themselves when fewer.
  static uint64_t KeyOf(std::string_view code) {
    const char* bytes = code.data();
    const size_t size = code.size();
    if (size >= 4) {
      uint32_t first = 0;
      uint32_t last = 0;
      std::memcpy(&first, bytes, 4);
      std::memcpy(&last, bytes + size - 4, 4);
      return uint64_t{first} | uint64_t{last} << 32;
    }
    uint64_t key = 0;
    for (size_t i = 0; i < size; ++i) {
      key |= uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
    }
    return key;
  }

  void Place(const Slot& placed, uint32_t hash) {
    size_t i = hash & mask_;
    while (slots_[i].tag != 0) i = (i + 1) & mask_;
    slots_[i] = placed;
  }

  // Rehashes into `count` slots (a power of two), each code's hash taken
  // again from the dictionary's copy of it.
  void Resize(size_t count) {
    std::vector<Slot> old(count, Slot{0, 0, 0});
    old.swap(slots_);
    mask_ = count - 1;
    for (const Slot& slot : old) {
      if (slot.tag != 0) Place(slot, HashCode(dictionary_->Text(slot.id)));
    }
  }

  CodeDictionary* const dictionary_;  // borrowed
  std::vector<Slot> slots_;
  size_t mask_ = 0;
  size_t used_ = 0;
};

}  // namespace kelda

#endif  // KELDA_REFDATA_SHORT_CODE_IDS_H_
