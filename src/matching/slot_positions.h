#ifndef KELDA_MATCHING_SLOT_POSITIONS_H_
#define KELDA_MATCHING_SLOT_POSITIONS_H_

#include <cstddef>
#include <cstdint>

namespace kelda {

// For the slots of one pass, the positions (0..63) of the values of a list
// field that are in the slot's code list. A small open-addressing table on
// the stack, of which a pass touches few cells: a bit per cell says which
// cells are taken, so creating the table clears only those bits; when it
// would fill up, or a field has more than 64 values, it
// stops being complete and its answers must not be used. Belongs to one
// call; not shared.
class SlotPositions {
 public:
  SlotPositions() {
    for (uint64_t& word : taken_) word = 0;
  }
  SlotPositions(const SlotPositions&) = delete;
  SlotPositions& operator=(const SlotPositions&) = delete;

  void Add(uint32_t slot, size_t position) {
    if (!complete_) return;
    for (size_t i = Home(slot);; i = (i + 1) & (kCapacity - 1)) {
      if (!Taken(i)) {
        if (2 * ++used_ > kCapacity) {
          complete_ = false;
          return;
        }
        taken_[i / 64] |= uint64_t{1} << (i % 64);
        keys_[i] = slot;
        masks_[i] = uint64_t{1} << position;
        return;
      }
      if (keys_[i] == slot) {
        masks_[i] |= uint64_t{1} << position;
        return;
      }
    }
  }

  void GiveUp() { complete_ = false; }
  bool complete() const { return complete_; }

  // The positions recorded for `slot`; meaningful only while complete().
  uint64_t Of(uint32_t slot) const {
    for (size_t i = Home(slot);; i = (i + 1) & (kCapacity - 1)) {
      if (!Taken(i)) return 0;
      if (keys_[i] == slot) return masks_[i];
    }
  }

 private:
  static constexpr size_t kCapacity = 512;  // a power of two, kept at most half full

  bool Taken(size_t cell) const { return (taken_[cell / 64] >> (cell % 64) & 1) != 0; }

  static size_t Home(uint32_t slot) {
    return static_cast<size_t>((slot * 2654435761u) >> 8) & (kCapacity - 1);
  }

  uint64_t taken_[kCapacity / 64];
  uint32_t keys_[kCapacity];  // slots; read only in taken cells
  uint64_t masks_[kCapacity];
  size_t used_ = 0;
  bool complete_ = true;
};

}  // namespace kelda

#endif  // KELDA_MATCHING_SLOT_POSITIONS_H_
