// The bottom of `kelda group`'s input side: gzip, byte-order marks, peeking,
// and lines longer than the limit.
#include "group_input_file.h"

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gzipped_text.h"

namespace kelda_tool {
namespace {

// Uses EXPECT because the ASSERT macros of GoogleTest can't be used in a function that returns a
// value. Binary mode keeps line ends, marks and gzip bytes as given on every platform. A second
// call with the same name replaces the file.
std::string WriteTemporary(const std::string& name, const std::string& content) {
  std::string path = ::testing::TempDir() + name;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  EXPECT_NE(file, nullptr) << path;
  if (file != nullptr) {
    std::fwrite(content.data(), 1, content.size(), file);
    std::fclose(file);
  }
  return path;
}

// A Read that returns 0 ends the loop, whether the input is at its end or has failed, so a caller
// that must tell the two apart has to ask failed() afterwards.
std::string ReadAll(InputFile& input, std::size_t chunk) {
  std::string text;
  std::vector<char> buffer(chunk);
  for (;;) {
    std::size_t got = input.Read(buffer.data(), buffer.size());
    if (got == 0) return text;
    text.append(buffer.data(), got);
  }
}

struct DecodeCase {
  const char* name;
  std::string bytes;
  std::string text;     // what reading gives, when it opens and reads cleanly
  std::string problem;  // otherwise: part of the reason Open or failure() gives
};

TEST(InputFile, DecodesGzipAndByteOrderMarks) {
  // The text has 100018 bytes, more than the largest chunk of 65536 used below, so even that size
  // needs several reads.
  const std::string text = "SpellId,Id\nS1,E1\n" + std::string(100000, 'x') + "\n";
  const std::string gz = Gzipped(text);
  // Literals with zero bytes are given a length, as they would otherwise end at the first zero.
  // The UTF-32LE mark starts with the two bytes of the UTF-16LE mark, so two bytes are not enough
  // to tell them apart. The corrupt case keeps the first 20 bytes so that it is still recognised
  // as gzip.
  const DecodeCase cases[] = {
      {"plain", text, text, ""},
      {"UTF-8 mark dropped", "\xEF\xBB\xBF" + text, text, ""},
      {"gzip", gz, text, ""},
      {"gzip members one after another", gz + Gzipped("tail\n"), text + "tail\n", ""},
      {"UTF-8 mark inside gzip", Gzipped("\xEF\xBB\xBFok\n"), "ok\n", ""},
      {"empty", "", "", ""},
      {"one byte", "{", "{", ""},
      {"UTF-16LE", std::string("\xFF\xFES\0p\0", 6), "", "iconv -f UTF-16LE -t UTF-8"},
      {"UTF-16BE", std::string("\xFE\xFF\0S\0p", 6), "", "Get-Content"},
      {"UTF-32LE", std::string("\xFF\xFE\0\0S\0\0\0", 8), "", "-Encoding UTF32 |"},
      {"UTF-16 inside gzip", Gzipped(std::string("\xFF\xFEx\0", 4)), "", "UTF-16LE"},
      {"corrupt gzip", gz.substr(0, 20) + std::string(200, '\x55'), "", "corrupt gzip data"},
      {"gzip cut short", gz.substr(0, gz.size() / 2), "", "the compressed data end early"},
  };
  for (const auto& row : cases) {
    // The decoded text must not depend on how much is asked for at a time; a chunk of 1 puts a
    // boundary between any two bytes.
    for (std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{1} << 16}) {
      SCOPED_TRACE(std::string(row.name) + ", chunk " + std::to_string(chunk));
      std::string path = WriteTemporary("decode.csv", row.bytes);
      InputFile input;
      std::string error;
      bool opened = input.Open(path, error);
      std::string got = opened ? ReadAll(input, chunk) : std::string();
      if (row.problem.empty()) {
        ASSERT_TRUE(opened) << error;
        EXPECT_FALSE(input.failed()) << input.failure();
        EXPECT_EQ(got, row.text);
        // Counts the bytes stored in the file, not those handed out: the compressed size for gzip,
        // and the dropped mark's three bytes as well.
        EXPECT_EQ(input.bytesRead(), row.bytes.size());
      } else {
        // A problem may show at Open or only while reading. If neither reports one, the reason is
        // empty and the search below fails the case.
        std::string reason = opened ? (input.failed() ? input.failure() : "") : error;
        EXPECT_NE(reason.find(row.problem), std::string::npos) << reason;
      }
    }
  }
}

// Peek starts at the read position and leaves it there: after Peek(3), Peek(100) still begins with
// the first byte and gives the 23 bytes there are. The file name has no gzip ending, so
// compressed() has to go by the content.
TEST(InputFile, PeekedBytesAreReadAgain) {
  std::string path = WriteTemporary("peek.jsonl", Gzipped("{\"Group\":\"APC\"}\nsecond\n"));
  InputFile input;
  std::string error;
  ASSERT_TRUE(input.Open(path, error)) << error;
  EXPECT_TRUE(input.compressed());
  EXPECT_EQ(input.Peek(3), "{\"G");
  EXPECT_EQ(input.Peek(100), "{\"Group\":\"APC\"}\nsecond\n");
  EXPECT_EQ(ReadAll(input, 5), "{\"Group\":\"APC\"}\nsecond\n");
  EXPECT_EQ(input.Peek(10), "");
}

struct LongLineCase {
  const char* name;
  std::string input;
  // Each line: its text as handed out (the beginning of an overlong line),
  // whether it was too long, its full length.
  std::vector<std::tuple<std::string, bool, std::uint64_t>> lines;
};

TEST(LineReader, LinesOverTheLimitAreReadPastNotHeld) {
  const std::string huge(5000, 'h');
  // What is handed out of an overlong line is cut to this length; the 11 bytes of 0123456789A fit
  // in it and come out whole.
  const std::string kept(LineReader::kKeptOfLongLine, 'h');
  const LongLineCase cases[] = {
      {"at the limit and one over",
       "0123456789\n0123456789A\nok\n",
       {{"0123456789", false, 10}, {"0123456789A", true, 11}, {"ok", false, 2}}},
      {"carriage return not counted", "0123456789\r\n", {{"0123456789", false, 10}}},
      {"overlong line in the middle",
       "a\n" + huge + "\nb\n",
       {{"a", false, 1}, {kept, true, 5000}, {"b", false, 1}}},
      {"overlong last line without a line feed",
       "a\n" + huge,
       {{"a", false, 1}, {kept, true, 5000}}},
  };
  for (const auto& row : cases) {
    // With a chunk of 1 the carriage return and the line feed arrive in separate reads, while 1 <<
    // 20 holds a whole input at once.
    for (std::size_t chunk :
         {std::size_t{1}, std::size_t{3}, std::size_t{64}, std::size_t{1} << 20}) {
      SCOPED_TRACE(std::string(row.name) + ", chunk " + std::to_string(chunk));
      std::string path = WriteTemporary("long.jsonl", row.input);
      InputFile input;
      std::string error;
      ASSERT_TRUE(input.Open(path, error)) << error;
      // The last argument is the limit in bytes: a line of 10 passes, one of 11 is too long.
      LineReader reader(input, chunk, 10);
      // tooLong() and lineBytes() describe the line just returned, so they are stored before Next
      // is called again.
      std::vector<std::tuple<std::string, bool, std::uint64_t>> lines;
      std::string line;
      while (reader.Next(line)) lines.emplace_back(line, reader.tooLong(), reader.lineBytes());
      EXPECT_EQ(lines, row.lines);
      // The final call of Next, which finds no line, must not raise the number.
      EXPECT_EQ(reader.lineNumber(), row.lines.size());
    }
  }
}

}  // namespace
}  // namespace kelda_tool
