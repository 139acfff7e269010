#include "protocol/fixed_buffer_stream.h"

#include <algorithm>
#include <cstdint>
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

// How the text reaches the stream: a character at a time, in one run, or
// in runs of two, so a run can end or start at the buffer's end.
enum class Feed { kPut, kWhole, kPairs };

// Writes `text` into a buffer of `capacity` bytes with guard bytes on both
// sides and returns the count; fails the test when a guard byte changed.
uint32_t WriteGuarded(const std::string& text, uint32_t capacity, std::string& stored,
                      Feed feed = Feed::kPut) {
  constexpr char kGuard = '\x5a';
  std::string memory(capacity + 16, kGuard);
  char* buffer = &memory[8];
  FixedBufferStream stream(buffer, capacity);
  switch (feed) {
    case Feed::kPut:
      for (char c : text) stream.Put(c);
      break;
    case Feed::kWhole:
      stream.Write(text.data(), text.size());
      break;
    case Feed::kPairs:
      for (size_t i = 0; i < text.size(); i += 2) {
        stream.Write(text.data() + i, std::min<size_t>(2, text.size() - i));
      }
      break;
  }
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
  for (const Feed feed : {Feed::kPut, Feed::kWhole, Feed::kPairs}) {
    for (const auto& c : cases) {
      std::string stored;
      uint32_t count = WriteGuarded(c.text, c.capacity, stored, feed);
      const int way = static_cast<int>(feed);
      EXPECT_EQ(count, c.count) << c.text << " in " << c.capacity << ", feed " << way;
      EXPECT_EQ(stored, c.stored) << c.text << " in " << c.capacity << ", feed " << way;
    }
  }
}

TEST(FixedBufferStream, CountSaturatesForRunsAsForCharacters) {
  char buffer[4];
  FixedBufferStream stream(buffer, sizeof buffer);
  const std::string run(1 << 20, 'x');
  for (int i = 0; i < 4096; ++i) stream.Write(run.data(), run.size());
  EXPECT_EQ(stream.count(), UINT32_MAX);
  stream.Put('y');
  stream.Write(run.data(), 1);
  EXPECT_EQ(stream.count(), UINT32_MAX);
  stream.Flush();
  EXPECT_EQ(std::string(buffer), "xxx");
}

TEST(FixedBufferStream, NullBufferStoresNothing) {
  FixedBufferStream stream(nullptr, 100);
  stream.Put('a');
  stream.Flush();
  EXPECT_EQ(stream.count(), 1u);
}

}  // namespace
}  // namespace kelda
