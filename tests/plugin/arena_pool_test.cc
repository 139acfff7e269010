/*
 * Checks that a pool lends arenas through leases. Take reuses an idle arena or supplies a further
 * one, and the end of the lease's scope gives it back, so idleCount leaves out arenas that are
 * still on loan.
 */
#include "plugin/arena_pool.h"

#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using kelda::ArenaPool;
using kelda::CallArena;

TEST(ArenaPool, AFinishedCallsArenaIsTheNextCallsAndComesBackReset) {
  ArenaPool pool;
  const CallArena* first = nullptr;
  {
    const ArenaPool::Lease lease = pool.Take();
    first = &lease.arena();
    EXPECT_NE(lease.arena().allocate(3 << 20, 8), nullptr);  // above what a reset keeps
  }
  EXPECT_EQ(pool.idleCount(), 1u);
  const ArenaPool::Lease again = pool.Take();
  // The old address is only compared, not read through, since its lease has ended.
  EXPECT_EQ(&again.arena(), first);
  EXPECT_LE(again.arena().capacity(), CallArena::kKeptBytes);
  EXPECT_EQ(pool.idleCount(), 0u);
}

TEST(ArenaPool, CallsAtOnceHaveTheirOwnArenas) {
  ArenaPool pool;
  {
    const ArenaPool::Lease a = pool.Take();
    const ArenaPool::Lease b = pool.Take();
    const ArenaPool::Lease c = pool.Take();
    EXPECT_EQ((std::set<const CallArena*>{&a.arena(), &b.arena(), &c.arena()}).size(), 3u);
  }
  EXPECT_EQ(pool.idleCount(), 3u);
}

// Threads that come and go leave their arenas in the pool, never more than
// ran at once.
TEST(ArenaPool, ThreadsThatEndLeaveNoMoreArenasThanRanAtOnce) {
  ArenaPool pool;
  constexpr int kThreadsAtOnce = 4;
  for (int round = 0; round < 20; ++round) {
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreadsAtOnce; ++t) {
      threads.emplace_back([&pool] {
        for (int call = 0; call < 50; ++call) {
          const ArenaPool::Lease lease = pool.Take();
          EXPECT_NE(lease.arena().allocate(1000, 8), nullptr);
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    // The joined threads hold no lease, so their arenas are idle by now. The count may be below
    // four if threads did not overlap, but 80 threads over 20 rounds must not push it higher.
    EXPECT_LE(pool.idleCount(), static_cast<size_t>(kThreadsAtOnce));
  }
}

}  // namespace
