/*
 * Holds JsonWriter to the exact bytes of RapidJSON's own writer. The same strings go through both
 * as keys and as array items, and the two texts are compared, first with room for the whole
 * document and then in buffers that cut it short. JsonWriter writes through a FixedBufferStream
 * into the caller's buffer, so text, closing NUL and count are looked at after the outer object is
 * closed.
 */
#include "protocol/json_writer.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace kelda {
namespace {

// A document of keys and strings as RapidJSON's own writer renders it: the
// text JsonWriter must reproduce byte for byte.
std::string AsRapidJsonWrites(const std::vector<std::string>& strings) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  writer.StartObject();
  for (const std::string& text : strings) {
    writer.Key(text.data(), static_cast<rapidjson::SizeType>(text.size()));
    writer.StartArray();
    writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
    writer.EndArray();
  }
  writer.EndObject();
  return {buffer.GetString(), buffer.GetSize()};
}

std::string AsJsonWriterWrites(const std::vector<std::string>& strings, uint32_t capacity,
                               uint32_t* count) {
  // Filled with a byte other than NUL, so a NUL found at the end was put there by the writing.
  std::string buffer(capacity, '\x5a');
  FixedBufferStream stream(buffer.data(), capacity);
  JsonWriter writer(stream);
  writer.StartObject();
  for (const std::string& text : strings) {
    writer.Key(text.data(), static_cast<rapidjson::SizeType>(text.size()));
    writer.StartArray();
    WriteString(writer, text);
    writer.EndArray();
  }
  // No Flush follows: closing the outermost object has to end the text with its NUL, which the
  // count read next includes.
  writer.EndObject();
  *count = stream.count();
  return buffer;
}

TEST(JsonWriter, EscapesEveryByteAsRapidJsonDoes) {
  // The length 7 keeps the NUL inside "nul\0mid"; built from the bare literal, the string would
  // end after three characters.
  std::vector<std::string> strings = {
      "", "plain", "I21X", "\"quoted\"", "back\\slash", "tab\tnew\nline\r",
      std::string("nul\0mid", 7), "\xc3\xa9t\xe9", "\x7f\x1f\x01",
      // words of eight, clean or escaped at either end
      "S0000000", "S00000001E1", "\"0000000\\1234567", "A0000000B000000\x1f",
      "\x80\xff\xa0\xdf\xfe\x9f\xc0\xe0!",
      // tails after words, escaped before, in or after them
      "\"234567890", "1234567\"90", "12345678\\0", "ab\tc", "abcdef\"", "abc\001efg"};
  std::string everyByte;
  for (int c = 0; c < 256; ++c) everyByte.push_back(static_cast<char>(c));
  strings.push_back(everyByte);
  const std::string expected = AsRapidJsonWrites(strings);

  uint32_t count = 0;
  const std::string whole = AsJsonWriterWrites(strings, 4096, &count);
  ASSERT_EQ(count, expected.size() + 1);
  EXPECT_EQ(whole.substr(0, expected.size()), expected);
  EXPECT_EQ(whole[expected.size()], '\0');

  // A buffer ending inside a run or an escape keeps its prefix and counts all.
  for (const uint32_t capacity : {1u, 2u, 40u, 61u, 62u, 63u, 100u, 333u}) {
    const std::string cut = AsJsonWriterWrites(strings, capacity, &count);
    // A cut document counts its length without the NUL, one less than when it fits. With capacity
    // 1 the compared prefix is empty and the NUL alone is checked.
    EXPECT_EQ(count, expected.size()) << capacity;
    EXPECT_EQ(cut.substr(0, capacity - 1), expected.substr(0, capacity - 1)) << capacity;
    EXPECT_EQ(cut[capacity - 1], '\0') << capacity;
  }
}

// Mixes both key calls with the three forms of String, so a comma or colon that depended on the
// call before it would show in the one expected text.
TEST(JsonWriter, PlainKeysAndCStringsSeparateLikeOtherMembers) {
  std::string buffer(64, '\0');
  FixedBufferStream stream(buffer.data(), static_cast<uint32_t>(buffer.size()));
  JsonWriter writer(stream);
  writer.StartObject();
  writer.PlainKey("Success");
  writer.Bool(true);
  writer.Key("Id");
  writer.String("S\"1");
  writer.PlainKey("Episodes");
  writer.StartArray();
  writer.String(std::string("a"));
  writer.String("b", 1);
  writer.EndArray();
  writer.EndObject();
  EXPECT_EQ(std::string(buffer.c_str()), R"({"Success":true,"Id":"S\"1","Episodes":["a","b"]})");
}

}  // namespace
}  // namespace kelda
