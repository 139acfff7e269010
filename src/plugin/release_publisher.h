#ifndef KELDA_PLUGIN_RELEASE_PUBLISHER_H_
#define KELDA_PLUGIN_RELEASE_PUBLISHER_H_

#include <atomic>

#include "plugin/prepared_release.h"

namespace kelda {

// Hands the current prepared release to grouping calls and swaps in a new
// one while those calls run, without a lock and without a write to any
// cache line that another running call writes.
//
// Scheme (one hazard slot per running call): a call pins the release it
// reads in a reader slot, a cache line of its own, and re-reads the current
// release until the pin and the current release agree (sequentially
// consistent on both sides). Replace publishes the new release first and
// then waits until no slot pins the old one; by the total order of those
// operations a call either saw the new release or is seen pinning the old.
// So a call finishes on the release it started with, calls never wait for
// a preparation, and Replace returns only when the old release is no
// longer read: the caller frees it then, on its own thread.
//
// Slots are never freed while the publisher lives and are reused: a thread
// remembers its last slot (a plain per-thread pointer, nothing to destroy
// at thread exit) and claims it again at its next call; a slot is free
// whenever its call has ended, so a thread that exits holds nothing. The
// number of slots is the highest number of calls that ever ran at once.
//
// Pin may run on any number of threads at once; Replace must not run on
// two threads at once.
class ReleasePublisher {
 public:
  struct alignas(64) ReaderSlot {
    std::atomic<const PreparedRelease*> pinned{nullptr};
    const ReleasePublisher* owner = nullptr;
    ReaderSlot* next = nullptr;
  };

  // Releases its slot when destroyed; the release stays readable until then.
  class Reader {
   public:
    Reader(ReaderSlot* pinnedSlot, const PreparedRelease* release)
        : slot(pinnedSlot), pinnedRelease(release) {}
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    ~Reader() { slot->pinned.store(nullptr, std::memory_order_release); }

    const PreparedRelease& release() const { return *pinnedRelease; }

   private:
    ReaderSlot* const slot;
    const PreparedRelease* const pinnedRelease;
  };

  // `initial` is borrowed and must outlive its publication.
  explicit ReleasePublisher(const PreparedRelease* initial) : current(initial) {}
  ReleasePublisher(const ReleasePublisher&) = delete;
  ReleasePublisher& operator=(const ReleasePublisher&) = delete;
  ~ReleasePublisher();

  // The current release, pinned. Throws std::bad_alloc only when a new slot
  // is needed and cannot be allocated.
  Reader Pin();

  // Publishes `next` (borrowed) and returns the previous release once no
  // call reads it any more.
  const PreparedRelease* Replace(const PreparedRelease* next) noexcept;

 private:
  ReaderSlot* ClaimSlot(const PreparedRelease* release);

  std::atomic<const PreparedRelease*> current;
  std::atomic<ReaderSlot*> slots{nullptr};
};

}  // namespace kelda

#endif  // KELDA_PLUGIN_RELEASE_PUBLISHER_H_
