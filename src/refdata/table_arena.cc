#include "refdata/table_arena.h"

#include <cstdint>
#include <utility>

namespace kelda {

void* TableArena::Allocate(size_t bytes, size_t alignment) {
  if (bytes == 0) bytes = 1;
  const size_t padding = (alignment - reinterpret_cast<uintptr_t>(next_) % alignment) % alignment;
  if (next_ == nullptr || padding + bytes > left_) {
    // A large request gets a block of its own, leaving the current block's
    // rest for later small ones. The block is owned before it is listed, so
    // it is freed when listing it fails.
    const bool ownBlock = bytes > kBlockBytes / 4;
    std::unique_ptr<char[]> block(new char[ownBlock ? bytes : kBlockBytes]);
    blocks_.push_back(std::move(block));
    if (ownBlock) return blocks_.back().get();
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
