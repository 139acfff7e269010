#include "model/call_arena.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace kelda {
namespace {

constexpr size_t kFirstBlockBytes = size_t{16} << 10;
constexpr size_t kHeaderBytes = 2 * alignof(std::max_align_t);

char* AlignUp(char* pointer, size_t alignment) {
  const auto address = reinterpret_cast<uintptr_t>(pointer);
  return pointer + ((uintptr_t{0} - address) & (uintptr_t{alignment} - 1));
}

}  // namespace

CallArena::~CallArena() { FreeBlocks(); }

void* CallArena::do_allocate(size_t bytes, size_t alignment) {
  char* start = AlignUp(next_, alignment);
  if (next_ != nullptr && start <= end_ && bytes <= static_cast<size_t>(end_ - start)) {
    next_ = start + bytes;
    return start;
  }
  return Grow(bytes, alignment);
}

void* CallArena::Grow(size_t bytes, size_t alignment) {
  // Doubling keeps the number of blocks of a large call small.
  const size_t wanted = bytes + alignment;
  AddBlock(std::max({wanted, kFirstBlockBytes, capacity_}));
  char* start = AlignUp(next_, alignment);
  next_ = start + bytes;
  return start;
}

void CallArena::AddBlock(size_t size) {
  void* memory = ::operator new(kHeaderBytes + size);
  auto* block = static_cast<Block*>(memory);
  block->previous = head_;
  block->size = size;
  head_ = block;
  next_ = static_cast<char*>(memory) + kHeaderBytes;
  end_ = next_ + size;
  capacity_ += size;
}

void CallArena::FreeBlocks() noexcept {
  while (head_ != nullptr) {
    Block* previous = head_->previous;
    ::operator delete(head_);
    head_ = previous;
  }
  next_ = end_ = nullptr;
  capacity_ = 0;
}

void CallArena::Reset() noexcept {
  if (head_ == nullptr) return;
  if (head_->previous == nullptr && capacity_ <= kKeptBytes) {
    next_ = reinterpret_cast<char*>(head_) + kHeaderBytes;
    return;
  }
  // Several blocks, or one too large: one block of what the call needed.
  const size_t kept = std::min(capacity_, kKeptBytes);
  FreeBlocks();
  try {
    AddBlock(kept);
  } catch (const std::bad_alloc&) {
    // The next call grows the arena again, or fails as out of memory.
  }
}

}  // namespace kelda
