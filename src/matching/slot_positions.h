#ifndef KELDA_MATCHING_SLOT_POSITIONS_H_
#define KELDA_MATCHING_SLOT_POSITIONS_H_

#include <cstddef>
#include <cstdint>

namespace kelda {

// For the slots of one pass, the positions (0..63) of the values of a list
// field that are in the slot's code list. A small open-addressing table on
// the stack; when it would fill up, or a field has more than 64 values, it
// stops being complete and its answers must not be used. Belongs to one
// call; not shared.
class SlotPositions {
 public:
  SlotPositions() {
    for (uint32_t& key : keys_) key = 0;
  }
  SlotPositions(const SlotPositions&) = delete;
  SlotPositions& operator=(const SlotPositions&) = delete;

  void Add(uint32_t slot, size_t position) {
    if (!complete_) return;
    for (size_t i = Home(slot);; i = (i + 1) & (kCapacity - 1)) {
      if (keys_[i] == slot + 1) {
        masks_[i] |= uint64_t{1} << position;
        return;
      }
      if (keys_[i] == 0) {
        if (2 * ++used_ > kCapacity) {
          complete_ = false;
          return;
        }
        keys_[i] = slot + 1;
        masks_[i] = uint64_t{1} << position;
        return;
      }
    }
  }

  void GiveUp() { complete_ = false; }
  bool complete() const { return complete_; }

  // The positions recorded for `slot`; meaningful only while complete().
  uint64_t Of(uint32_t slot) const {
    for (size_t i = Home(slot);; i = (i + 1) & (kCapacity - 1)) {
      if (keys_[i] == slot + 1) return masks_[i];
      if (keys_[i] == 0) return 0;
    }
  }

 private:
  static constexpr size_t kCapacity = 512;  // a power of two, kept at most half full

  static size_t Home(uint32_t slot) {
    return static_cast<size_t>((slot * 2654435761u) >> 8) & (kCapacity - 1);
  }

  uint32_t keys_[kCapacity];  // slot + 1; 0 marks a free cell
  uint64_t masks_[kCapacity];
  size_t used_ = 0;
  bool complete_ = true;
};

}  // namespace kelda

#endif  // KELDA_MATCHING_SLOT_POSITIONS_H_
