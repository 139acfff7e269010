#ifndef KELDA_REFDATA_TABLE_ARENA_H_
#define KELDA_REFDATA_TABLE_ARENA_H_

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

namespace kelda {

// Memory for many tables that are filled once and freed together: handed
// out from a few large blocks and never given back one allocation at a
// time, so freeing a whole load releases a few blocks instead of a block per
// table. Whatever was allocated from it is invalid after Release or
// destruction. One thread at a time.
class TableArena {
 public:
  static constexpr size_t kBlockBytes = size_t{1} << 20;

  TableArena() = default;
  TableArena(const TableArena&) = delete;
  TableArena& operator=(const TableArena&) = delete;

  // `bytes` aligned to `alignment` (a power of two, at most that of
  // max_align_t). Throws std::bad_alloc when no block can be had.
  void* Allocate(size_t bytes, size_t alignment);

  // Frees every block.
  void Release();

  size_t blockCount() const { return blocks_.size(); }

 private:
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* next_ = nullptr;
  size_t left_ = 0;
};

// Allocates from a TableArena, or with operator new when it has none (the
// default): a table whose allocator has an arena frees nothing itself. The
// allocator moves with a container's storage; a copy of a container gets the
// default allocator, so a copy never depends on the arena.
template <typename T>
class ArenaAllocator {
 public:
  using value_type = T;
  using propagate_on_container_move_assignment = std::true_type;
  using propagate_on_container_copy_assignment = std::false_type;
  using propagate_on_container_swap = std::true_type;
  using is_always_equal = std::false_type;

  ArenaAllocator() = default;
  explicit ArenaAllocator(TableArena* arena) : arena_(arena) {}
  template <typename U>
  ArenaAllocator(const ArenaAllocator<U>& other) : arena_(other.arena()) {}  // NOLINT

  T* allocate(size_t count) {
    if (count > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    if (arena_ == nullptr) return static_cast<T*>(::operator new(count * sizeof(T)));
    return static_cast<T*>(arena_->Allocate(count * sizeof(T), alignof(T)));
  }
  void deallocate(T* pointer, size_t) {
    if (arena_ == nullptr) ::operator delete(pointer);
  }
  ArenaAllocator select_on_container_copy_construction() const { return ArenaAllocator(); }

  TableArena* arena() const { return arena_; }

  template <typename U>
  friend bool operator==(const ArenaAllocator& a, const ArenaAllocator<U>& b) {
    return a.arena() == b.arena();
  }
  template <typename U>
  friend bool operator!=(const ArenaAllocator& a, const ArenaAllocator<U>& b) {
    return a.arena() != b.arena();
  }

 private:
  TableArena* arena_ = nullptr;
};

template <typename T>
using ArenaVector = std::vector<T, ArenaAllocator<T>>;

}  // namespace kelda

#endif  // KELDA_REFDATA_TABLE_ARENA_H_
