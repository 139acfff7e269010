#ifndef KELDA_PROTOCOL_ARENA_JSON_ALLOCATOR_H_
#define KELDA_PROTOCOL_ARENA_JSON_ALLOCATOR_H_

#include <cstddef>
#include <cstring>
#include <memory_resource>

namespace kelda {

// RapidJSON's allocator concept over a memory resource: the reader's and
// the writer's stacks in the call's arena. Running out of memory throws
// std::bad_alloc (RapidJSON's C-heap allocator would hand back null and
// write through it). RapidJSON frees through the static Free, so each block
// carries the resource it came from in a header. Without a resource the
// default one (operator new) is used.
class ArenaJsonAllocator {
 public:
  static const bool kNeedFree = true;

  explicit ArenaJsonAllocator(std::pmr::memory_resource* memory = std::pmr::get_default_resource())
      : memory_(memory) {}

  void* Malloc(size_t size) {
    if (size == 0) return nullptr;
    void* block = memory_->allocate(kHeaderBytes + size, alignof(std::max_align_t));
    auto* header = static_cast<Header*>(block);
    header->memory = memory_;
    header->size = size;
    return static_cast<char*>(block) + kHeaderBytes;
  }

  void* Realloc(void* original, size_t originalSize, size_t newSize) {
    if (newSize == 0) {
      Free(original);
      return nullptr;
    }
    if (original != nullptr && newSize <= originalSize) return original;
    void* grown = Malloc(newSize);
    if (original != nullptr) {
      std::memcpy(grown, original, originalSize);
      Free(original);
    }
    return grown;
  }

  static void Free(void* block) {
    if (block == nullptr) return;
    auto* header = reinterpret_cast<Header*>(static_cast<char*>(block) - kHeaderBytes);
    header->memory->deallocate(header, kHeaderBytes + header->size, alignof(std::max_align_t));
  }

  bool operator==(const ArenaJsonAllocator& other) const { return memory_ == other.memory_; }
  bool operator!=(const ArenaJsonAllocator& other) const { return memory_ != other.memory_; }

 private:
  struct Header {
    std::pmr::memory_resource* memory;
    size_t size;
  };
  static constexpr size_t kHeaderBytes = (sizeof(Header) + alignof(std::max_align_t) - 1) /
                                         alignof(std::max_align_t) * alignof(std::max_align_t);

  std::pmr::memory_resource* memory_;
};

}  // namespace kelda

#endif  // KELDA_PROTOCOL_ARENA_JSON_ALLOCATOR_H_
