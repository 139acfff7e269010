#include "refdata/table_arena.h"

#include <cstdint>
#include <memory>
#include <utility>

namespace kelda {

void* TableArena::Allocate(size_t bytes, size_t alignment) {
  if (bytes == 0) bytes = 1;
  const size_t padding = (alignment - reinterpret_cast<uintptr_t>(next_) % alignment) % alignment;
  if (next_ == nullptr || padding + bytes > left_) {
    // A large request gets a block of its own, leaving the current block's
    // rest for later small ones.
    // Owned before it is filed, so a list that cannot grow frees it.
    if (bytes > kBlockBytes / 4) {
      std::unique_ptr<char[]> block(new char[bytes]);
      blocks_.push_back(std::move(block));
      return blocks_.back().get();
    }
    std::unique_ptr<char[]> block(new char[kBlockBytes]);
    blocks_.push_back(std::move(block));
    next_ = blocks_.back().get();
    left_ = kBlockBytes;
    return Allocate(bytes, alignment);
  }
  char* const result = next_ + padding;
  next_ = result + bytes;
  left_ -= padding + bytes;
  return result;
}

void TableArena::Release() {
  blocks_.clear();
  next_ = nullptr;
  left_ = 0;
}

}  // namespace kelda
