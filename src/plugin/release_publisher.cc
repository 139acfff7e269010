#include "plugin/release_publisher.h"

#include <chrono>
#include <thread>

namespace kelda {
namespace {

// The slot this thread claimed last, in whichever publisher it belongs to.
thread_local ReleasePublisher::ReaderSlot* lastSlot = nullptr;

bool TryClaim(ReleasePublisher::ReaderSlot& slot, const PreparedRelease* release) {
  const PreparedRelease* free = nullptr;
  return slot.pinned.compare_exchange_strong(free, release, std::memory_order_seq_cst);
}

}  // namespace

ReleasePublisher::~ReleasePublisher() {
  ReaderSlot* slot = slots.load();
  while (slot != nullptr) {
    ReaderSlot* next = slot->next;
    delete slot;
    slot = next;
  }
}

ReleasePublisher::ReaderSlot* ReleasePublisher::ClaimSlot(const PreparedRelease* release) {
  ReaderSlot* slot = lastSlot;
  if (slot != nullptr && slot->owner == this && TryClaim(*slot, release)) return slot;
  for (slot = slots.load(std::memory_order_acquire); slot != nullptr; slot = slot->next) {
    if (TryClaim(*slot, release)) return lastSlot = slot;
  }
  slot = new ReaderSlot;
  slot->owner = this;
  slot->pinned.store(release, std::memory_order_relaxed);
  ReaderSlot* head = slots.load(std::memory_order_relaxed);
  do {
    slot->next = head;
  } while (!slots.compare_exchange_weak(head, slot, std::memory_order_seq_cst));
  return lastSlot = slot;
}

ReleasePublisher::Reader ReleasePublisher::Pin() {
  const PreparedRelease* release = current.load(std::memory_order_seq_cst);
  ReaderSlot* slot = ClaimSlot(release);
  // A Replace may have published between the load and the pin: follow it
  // until the pinned release is still the current one.
  for (;;) {
    const PreparedRelease* now = current.load(std::memory_order_seq_cst);
    if (now == release) break;
    release = now;
    slot->pinned.store(release, std::memory_order_seq_cst);
  }
  return Reader(slot, release);
}

const PreparedRelease* ReleasePublisher::Replace(const PreparedRelease* next) noexcept {
  const PreparedRelease* previous = current.exchange(next, std::memory_order_seq_cst);
  if (previous == next) return previous;
  // Only calls that pinned `previous` before the exchange can still read it;
  // each ends within one grouping.
  for (ReaderSlot* slot = slots.load(std::memory_order_seq_cst); slot != nullptr;
       slot = slot->next) {
    for (int round = 0; slot->pinned.load(std::memory_order_seq_cst) == previous; ++round) {
      if (round < 64) {
        std::this_thread::yield();
      } else {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
    }
  }
  return previous;
}

}  // namespace kelda
