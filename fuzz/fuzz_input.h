#ifndef KELDA_FUZZ_FUZZ_INPUT_H_
#define KELDA_FUZZ_FUZZ_INPUT_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace kelda_fuzz {

// Reads options off the front of a fuzz input; what is left is the payload.
// Reading past the end yields zeros, so every input is usable.
class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  uint8_t Byte() {
    if (offset_ >= size_) return 0;
    return data_[offset_++];
  }

  uint16_t Word() {
    uint16_t low = Byte();
    uint16_t high = Byte();
    return static_cast<uint16_t>(low | (high << 8));
  }

  size_t remaining() const { return offset_ < size_ ? size_ - offset_ : 0; }

  // The unread bytes, as a text; an embedded NUL stays in the string.
  std::string Rest() const {
    if (offset_ >= size_) return std::string();
    return std::string(reinterpret_cast<const char*>(data_ + offset_), size_ - offset_);
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t offset_ = 0;
};

// Reports a broken property and aborts, which the fuzzer records as a crash.
[[noreturn]] inline void Fail(const char* what, const std::string& detail = std::string()) {
  std::fprintf(stderr, "fuzz property failed: %s\n", what);
  if (!detail.empty()) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(detail.size() > 2000 ? 2000 : detail.size()),
                 detail.c_str());
  }
  std::abort();
}

inline void Check(bool holds, const char* what, const std::string& detail = std::string()) {
  if (!holds) Fail(what, detail);
}

}  // namespace kelda_fuzz

#endif  // KELDA_FUZZ_FUZZ_INPUT_H_
