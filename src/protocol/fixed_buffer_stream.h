#ifndef KELDA_PROTOCOL_FIXED_BUFFER_STREAM_H_
#define KELDA_PROTOCOL_FIXED_BUFFER_STREAM_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kelda {

// The character sink of every response: stores while there is room in the
// caller's buffer and counts every character, so one call tells the caller
// the size a complete text needs.
//
//   Put(c):  store c at `count` when count < capacity; count always grows.
//   Write(text, length): as Put of each character, in one copy.
//   Room(size): where the next `size` characters go when all of them fit,
//            else null; Advance(n) then counts the n (<= size) stored there.
//   Flush(): once, after the top-level value closed. When count < capacity
//            a NUL is stored at `count` and counted; otherwise a NUL goes
//            into the last byte and count stays the full text length.
//            With a zero capacity nothing is stored.
//
// So the result is the text length + 1 when everything fit, else the full
// text length. Nothing is ever written outside buffer[0 .. capacity-1].
// The counter saturates instead of wrapping for texts beyond 4 GiB.
class FixedBufferStream {
 public:
  using Ch = char;

  FixedBufferStream(char* buffer, uint32_t capacity)
      : buffer_(buffer), capacity_(buffer == nullptr ? 0 : capacity) {}

  void Put(char c) {
    if (count_ < capacity_) buffer_[count_] = c;
    if (count_ != UINT32_MAX) ++count_;
  }

  void Write(const char* text, size_t length) {
    if (length == 0) return;
    if (count_ < capacity_) {
      const size_t room = capacity_ - count_;
      std::memcpy(buffer_ + count_, text, length < room ? length : room);
    }
    count_ = length >= UINT32_MAX - count_ ? UINT32_MAX : count_ + static_cast<uint32_t>(length);
  }

  char* Room(uint64_t size) {
    return count_ < capacity_ && size <= capacity_ - count_ ? buffer_ + count_ : nullptr;
  }

  void Advance(size_t stored) { count_ += static_cast<uint32_t>(stored); }

  void Flush() {
    if (count_ < capacity_) {
      buffer_[count_] = '\0';
      ++count_;
    } else if (capacity_ > 0) {
      buffer_[capacity_ - 1] = '\0';
    }
  }

  uint32_t count() const { return count_; }

 private:
  char* const buffer_;
  const uint32_t capacity_;
  uint32_t count_ = 0;
};

}  // namespace kelda

#endif  // KELDA_PROTOCOL_FIXED_BUFFER_STREAM_H_
