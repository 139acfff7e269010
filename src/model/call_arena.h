#ifndef KELDA_MODEL_CALL_ARENA_H_
#define KELDA_MODEL_CALL_ARENA_H_

#include <cstddef>
#include <memory_resource>

namespace kelda {

// The memory of one grouping call: records, lists, errors and the reader's
// and writer's scratch are bumped out of a few blocks, never freed one by
// one, and all given back at once by Reset. The blocks stay for the next
// call, so a call no larger than an earlier one allocates nothing.
//
// Blocks come from operator new, like every other allocation, so running
// out of memory throws std::bad_alloc out of the call that needed them.
// Not thread-safe: one call owns the arena while it runs.
class CallArena final : public std::pmr::memory_resource {
 public:
  // What Reset keeps at most: a call that needed more gives the rest back.
  static constexpr size_t kKeptBytes = size_t{1} << 20;

  CallArena() = default;
  CallArena(const CallArena&) = delete;
  CallArena& operator=(const CallArena&) = delete;
  ~CallArena() override;

  // Forgets everything allocated. What the call needed is kept as one
  // block, up to kKeptBytes, so the next call bumps through one block.
  void Reset() noexcept;

  // Bytes in the blocks held now.
  size_t capacity() const { return capacity_; }

 private:
  struct Block {
    Block* previous;
    size_t size;  // usable bytes after the header
  };

  void* do_allocate(size_t bytes, size_t alignment) override;
  void do_deallocate(void*, size_t, size_t) override {}
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
    return this == &other;
  }

  void* Grow(size_t bytes, size_t alignment);
  void AddBlock(size_t size);
  void FreeBlocks() noexcept;

  Block* head_ = nullptr;  // the block being bumped through, newest first
  char* next_ = nullptr;
  char* end_ = nullptr;
  size_t capacity_ = 0;
};

}  // namespace kelda

#endif  // KELDA_MODEL_CALL_ARENA_H_
