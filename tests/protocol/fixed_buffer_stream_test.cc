#include "protocol/fixed_buffer_stream.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace kelda {
namespace {

struct StreamCase {
  const char* text;
  uint32_t capacity;
  const char* stored;  // the buffer's text after Flush
  uint32_t count;
};

// Writes `text` into a buffer of `capacity` bytes with guard bytes on both
// sides and returns the count; fails the test when a guard byte changed.
uint32_t WriteGuarded(const std::string& text, uint32_t capacity, std::string& stored) {
  constexpr char kGuard = '\x5a';
  std::string memory(capacity + 16, kGuard);
  char* buffer = &memory[8];
  FixedBufferStream stream(buffer, capacity);
  for (char c : text) stream.Put(c);
  stream.Flush();
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(memory[i], kGuard) << "byte before the buffer changed";
    EXPECT_EQ(memory[8 + capacity + i], kGuard) << "byte after the buffer changed";
  }
  stored = capacity == 0 ? "" : std::string(buffer, strnlen(buffer, capacity));
  return stream.count();
}

TEST(FixedBufferStream, CountsEveryCharacterAndTerminatesInsideTheBuffer) {
  const StreamCase cases[] = {
      {"{}", 10, "{}", 3},         // fits with its NUL: length + 1
      {"abcd", 5, "abcd", 5},      // length capacity - 1: complete, returns capacity
      {"abcde", 5, "abcd", 5},     // length capacity: last character replaced by NUL
      {"abcdefgh", 5, "abcd", 8},  // longer: truncated, full length
      {"abc", 1, "", 3},           // one byte: just the NUL
      {"abc", 0, "", 3},           // nothing stored
      {"", 1, "", 1},
  };
  for (const auto& c : cases) {
    std::string stored;
    uint32_t count = WriteGuarded(c.text, c.capacity, stored);
    EXPECT_EQ(count, c.count) << c.text << " in " << c.capacity;
    EXPECT_EQ(stored, c.stored) << c.text << " in " << c.capacity;
  }
}

TEST(FixedBufferStream, NullBufferStoresNothing) {
  FixedBufferStream stream(nullptr, 100);
  stream.Put('a');
  stream.Flush();
  EXPECT_EQ(stream.count(), 1u);
}

}  // namespace
}  // namespace kelda
