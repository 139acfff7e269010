/*
 * Hands out call arenas from a mutex-guarded stack, the last one returned first, and makes a new
 * one outside the lock when none is idle.
 */
#include "plugin/arena_pool.h"

#include <utility>

namespace kelda {

ArenaPool::Lease ArenaPool::Take() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!idle_.empty()) {
      std::unique_ptr<CallArena> arena = std::move(idle_.back());
      idle_.pop_back();
      return Lease(*this, std::move(arena));
    }
  }
  return Lease(*this, std::make_unique<CallArena>());
}

size_t ArenaPool::idleCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return idle_.size();
}

void ArenaPool::GiveBack(std::unique_ptr<CallArena> arena) noexcept {
  if (arena == nullptr) return;
  // Reset runs before locking, while this call is the arena's sole owner, so other callers do not
  // wait for it.
  arena->Reset();
  std::lock_guard<std::mutex> lock(mutex_);
  try {
    idle_.push_back(std::move(arena));
  } catch (...) {
    // No room to keep it: the arena is freed with the unique_ptr.
  }
}

}  // namespace kelda
