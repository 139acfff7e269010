#ifndef KELDA_TESTS_SUPPORT_GUARDED_BUFFER_H_
#define KELDA_TESTS_SUPPORT_GUARDED_BUFFER_H_

#include <cstdint>
#include <string>

namespace kelda_test {

// A buffer of a given size, handed to CS_Process or CS_GetSchema, between
// guard bytes that no call may touch. Every byte starts as kUnwritten, so
// what a call stored is visible afterwards. Under AddressSanitizer the guards
// are also poisoned, so a write past either end stops the program at the
// writing instruction. Not copyable; one thread at a time.
class GuardedBuffer {
 public:
  static constexpr char kUnwritten = '\x7e';
  static constexpr uint32_t kGuardBytes = 64;

  explicit GuardedBuffer(uint32_t size);
  ~GuardedBuffer();
  GuardedBuffer(const GuardedBuffer&) = delete;
  GuardedBuffer& operator=(const GuardedBuffer&) = delete;

  // Never null, also for size 0 (it then points at the trailing guard).
  char* data() { return &memory_[kGuardBytes]; }
  uint32_t size() const { return size_; }

  // The buffer's bytes, all of them.
  std::string Contents() const { return memory_.substr(kGuardBytes, size_); }
  // The buffer up to its first NUL, or all of it when it holds none.
  std::string Text() const;
  // True when no byte of the buffer was written.
  bool Untouched() const;
  // "" while the guards are intact, else which byte outside the buffer changed.
  std::string GuardDamage();

  // True under AddressSanitizer, where touching a guard stops the program.
  static bool GuardsPoisoned();

 private:
  void SetGuardsPoisoned(bool poisoned);

  const uint32_t size_;
  std::string memory_;
};

}  // namespace kelda_test

#endif  // KELDA_TESTS_SUPPORT_GUARDED_BUFFER_H_
