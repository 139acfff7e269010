#ifndef KELDA_TOOLS_KELDA_HOST_GROUP_READ_BUFFER_H_
#define KELDA_TOOLS_KELDA_HOST_GROUP_READ_BUFFER_H_

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>

namespace kelda_tool {

// The bytes a reader holds: the line or record being read and what was read
// behind it. With a limit on the longest line or record, the storage for
// the limit is taken at once, uninitialised: pages are touched only as bytes
// are read into them, and it never grows by copying, which would hold the
// old and the new storage at the same time. Without a limit it doubles when
// full. Reads go in at most `chunk` bytes at a time. Not copyable.
class ReadBuffer {
 public:
  static constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();

  ReadBuffer(std::size_t chunk, std::size_t limit)
      : chunk_(std::max<std::size_t>(chunk, 1)),
        limited_(limit != kNoLimit),
        capacity_(limited_ ? Sum(Sum(limit, chunk_), 2) : chunk_),
        data_(new char[capacity_]) {}
  ReadBuffer(const ReadBuffer&) = delete;
  ReadBuffer& operator=(const ReadBuffer&) = delete;

  char* data() { return data_.get(); }
  const char* data() const { return data_.get(); }
  std::size_t capacity() const { return capacity_; }

  // Gives the storage back and takes new, untouched storage of the same
  // size, once nothing held is needed any more (after a line or record at
  // the limit was read past).
  void Release() {
    if (!limited_) capacity_ = chunk_;
    data_.reset();
    data_.reset(new char[capacity_]);
  }

  // How many bytes to read behind the `held` ones: at most a chunk; 0 when
  // the buffer is full at its limit.
  std::size_t Room(std::size_t held) {
    if (held == capacity_ && !limited_) {
      std::size_t grown = Sum(capacity_, capacity_);
      std::unique_ptr<char[]> bigger(new char[grown]);
      std::memcpy(bigger.get(), data_.get(), held);
      data_ = std::move(bigger);
      capacity_ = grown;
    }
    return std::min(chunk_, capacity_ - held);
  }

 private:
  static std::size_t Sum(std::size_t a, std::size_t b) {
    return a > kNoLimit - b ? kNoLimit : a + b;
  }

  const std::size_t chunk_;
  const bool limited_;
  std::size_t capacity_;
  std::unique_ptr<char[]> data_;
};

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_HOST_GROUP_READ_BUFFER_H_
