/*
 * Lays out one string as 64 guard bytes, the buffer and 64 more guard bytes, then tells from the
 * fill values what a call wrote. Without AddressSanitizer, damage shows when GuardDamage compares
 * the guards; with it, the guards stay poisoned except while GuardDamage reads them.
 */
#include "support/guarded_buffer.h"

#include <cstring>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELDA_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(KELDA_TEST_ASAN)
#define KELDA_TEST_ASAN 1
#endif
#ifdef KELDA_TEST_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace kelda_test {
namespace {

constexpr char kGuard = '\x5a';

}  // namespace

GuardedBuffer::GuardedBuffer(uint32_t size)
    : size_(size), memory_(static_cast<size_t>(size) + size_t{2} * kGuardBytes, kGuard) {
  std::memset(&memory_[kGuardBytes], kUnwritten, size_);
  SetGuardsPoisoned(true);
}

// The poison has to be lifted while memory_ still exists, since its storage is released right
// after this body.
GuardedBuffer::~GuardedBuffer() { SetGuardsPoisoned(false); }

std::string GuardedBuffer::Text() const {
  const char* start = &memory_[kGuardBytes];
  const void* nul = std::memchr(start, '\0', size_);
  return std::string(
      start, nul == nullptr ? size_ : static_cast<size_t>(static_cast<const char*>(nul) - start));
}

bool GuardedBuffer::Untouched() const {
  for (uint32_t i = 0; i < size_; ++i) {
    if (memory_[kGuardBytes + i] != kUnwritten) return false;
  }
  return true;
}

std::string GuardedBuffer::GuardDamage() {
  // Under AddressSanitizer, reading a poisoned guard would itself stop the program.
  SetGuardsPoisoned(false);
  std::string damage;
  for (uint32_t i = 0; i < kGuardBytes && damage.empty(); ++i) {
    // Walks outwards from both ends at once, so the damage nearest the buffer is named. Counting
    // starts at 1 in front and at 0 behind: a write to data()[-1] is "byte 1 before", one to
    // data()[size] is "byte 0 after".
    if (memory_[kGuardBytes - 1 - i] != kGuard) {
      damage = "byte " + std::to_string(i + 1) + " before the buffer changed";
    } else if (memory_[kGuardBytes + size_ + i] != kGuard) {
      damage = "byte " + std::to_string(i) + " after the buffer changed";
    }
  }
  SetGuardsPoisoned(true);
  return damage;
}

bool GuardedBuffer::GuardsPoisoned() {
#ifdef KELDA_TEST_ASAN
  return true;
#else
  return false;
#endif
}

void GuardedBuffer::SetGuardsPoisoned(bool poisoned) {
#ifdef KELDA_TEST_ASAN
  char* before = &memory_[0];
  char* after = &memory_[kGuardBytes + size_];
  if (poisoned) {
    ASAN_POISON_MEMORY_REGION(before, kGuardBytes);
    ASAN_POISON_MEMORY_REGION(after, kGuardBytes);
  } else {
    ASAN_UNPOISON_MEMORY_REGION(before, kGuardBytes);
    ASAN_UNPOISON_MEMORY_REGION(after, kGuardBytes);
  }
#else
  (void)poisoned;
#endif
}

}  // namespace kelda_test
