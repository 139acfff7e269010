#ifndef KELDA_PLUGIN_ARENA_POOL_H_
#define KELDA_PLUGIN_ARENA_POOL_H_

#include <memory>
#include <mutex>
#include <vector>

#include "model/call_arena.h"

namespace kelda {

// The arenas of the grouping calls: a call takes one, uses it alone, and
// gives it back reset when it ends. The pool belongs to the processor, not
// to threads: the DLL asks not to be told of threads ending, and whether a
// loader still tells it differs, so a thread-bound arena of a host thread
// that exits might never be freed. Here an exited thread owns nothing; the
// pool holds as many arenas as calls ever ran at once.
class ArenaPool {
 public:
  // An arena for the lifetime of this object.
  class Lease {
   public:
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    ~Lease() { pool_.GiveBack(std::move(arena_)); }

    CallArena& arena() const { return *arena_; }

   private:
    friend class ArenaPool;
    Lease(ArenaPool& pool, std::unique_ptr<CallArena> arena)
        : pool_(pool), arena_(std::move(arena)) {}

    ArenaPool& pool_;
    std::unique_ptr<CallArena> arena_;
  };

  ArenaPool() = default;
  ArenaPool(const ArenaPool&) = delete;
  ArenaPool& operator=(const ArenaPool&) = delete;

  // Throws std::bad_alloc when a new arena cannot be made.
  Lease Take();

  size_t idleCount() const;

 private:
  void GiveBack(std::unique_ptr<CallArena> arena) noexcept;

  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<CallArena>> idle_;  // guarded by mutex_
};

}  // namespace kelda

#endif  // KELDA_PLUGIN_ARENA_POOL_H_
