/*
 * Runs EncryptedCsvReader over enciphered files written to a temporary folder and compares the
 * rows it returns. Layout tests go through ReadAll, which opens a file, lets Dump read until a
 * count of 0 and returns the rows as one string. Tests of line numbers, failed opens, stray bytes
 * and a wrong key drive the reader directly. After each ReadRow, fields() describes the row just
 * read.
 */
#include "refdata/encrypted_csv_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "refdata/blowfish.h"
#include "support/data_files.h"
#include "support/test_files.h"

namespace kelda {
namespace {

const std::string kKey = "KTV_5917quillbne";

// Rows as text: fields joined by '|', each row in brackets.
std::string Dump(EncryptedCsvReader& reader) {
  std::string dump;
  for (int32_t count = reader.ReadRow(); count != 0; count = reader.ReadRow()) {
    if (static_cast<size_t>(count) != reader.fields().size()) return dump + "<count mismatch>";
    // Brackets and bars inside a field are not escaped, so test texts stay free of them; a row
    // with one empty field shows as [].
    dump += "[";
    for (size_t i = 0; i < reader.fields().size(); ++i) {
      if (i > 0) dump += "|";
      dump += reader.fields()[i];
    }
    dump += "]";
  }
  return dump;
}

std::string ReadAll(const std::string& text, bool skipHeader) {
  kelda_test::TemporaryFolder dir;
  const std::string path = dir.path() + "file.csv.enc";
  // EXPECT rather than ASSERT, because a gtest ASSERT returns void and cannot be used in a
  // function that returns a string.
  EXPECT_TRUE(kelda_test::WriteEncipheredFile(path, text, kKey));
  EncryptedCsvReader reader;
  CsvOptions options;
  options.skipHeader = skipHeader;
  if (!reader.Open(path, kKey, options)) return "<not opened>";
  std::string dump = Dump(reader);
  // Dump stopped at the first 0; another call must give 0 again, not repeat a row.
  if (reader.ReadRow() != 0) dump += "<read after end>";
  return dump;
}

struct Case {
  const char* name;
  std::string text;
  bool skipHeader;
  std::string rows;
};

TEST(EncryptedCsvReader, SplitsRowsAndFields) {
  // Where header skipping ignores quotes, the skip ends at the line feed inside the quoted text.
  // Reading then starts at the 1, and the former closing quote now opens a quoted part, so the
  // comma and both later line feeds become data of a single field.
  const Case cases[] = {
      {"three fields", "a,b,c\n", false, "[a|b|c]"},
      {"empty middle field", "a,,b\n", false, "[a||b]"},
      {"trailing separator", "a,\n", false, "[a|]"},
      {"blank line is one empty field", "a\n\nb\n", false, "[a][][b]"},
      {"quoted field keeps commas", "\"a,b\",c\n", false, "[a,b|c]"},
      {"quotes toggle mid-field", "ab\"c,d\"e\n", false, "[abc,de]"},
      {"doubled quote adds nothing", "a\"\"b,\"\"\n", false, "[ab|]"},
      {"carriage return is kept", "a,b\r\nc\r\n", false, "[a|b\r][c\r]"},
      {"quoted line feed joins lines", "a,\"x\ny\",b\nc\n", false, "[a|x\ny|b][c]"},
      {"unclosed quote takes the rest", "a,\"b\nc,d\n", false, "[a|b\nc,d\n]"},
      {"last line without line feed", "a\nb,c", false, "[a][b|c]"},
      {"last line ending in separator is dropped", "a\nb,", false, "[a]"},
      {"empty file", "", false, ""},
      {"header skipped", "h1,h2\na,b\n", true, "[a|b]"},
      {"header skipping ignores quotes", "\"h\n1\",x\na\n", true, "[1,x\na\n]"},
      {"header only", "h1,h2\n", true, ""},
      {"quote state starts off every row", "\"a\n\"\nb,c\n", false, "[a\n][b|c]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadAll(c.text, c.skipHeader), c.rows) << c.name;
  }
}

TEST(EncryptedCsvReader, RowStraddlingChunkBoundaryArrivesWhole) {
  // The row "x,<long>" starts 10 bytes before the first chunk ends, and a
  // quoted field opened before the boundary closes after it.
  const std::string filler(EncryptedCsvReader::kChunkSize - 10 - 1, 'f');
  // The row starts 10 bytes before the boundary and its first 5 bytes end with the quoted comma,
  // so 5 of the y's fall before the boundary and 4995 after it.
  const std::string longField(5000, 'y');
  const std::string text = filler + "\nx,\"a," + longField + "\",z\nlast\n";
  EXPECT_EQ(ReadAll(text, false), "[" + filler + "][x|a," + longField + "|z][last]");
}

TEST(EncryptedCsvReader, FileOfExactlyOneChunk) {
  const size_t chunk = static_cast<size_t>(EncryptedCsvReader::kChunkSize);
  std::string text;
  std::string rows;
  // Stopping 8 bytes short leaves 8 to 13 letters for the last line, so the unsigned subtraction
  // below cannot wrap and the line feed lands on the chunk's last byte.
  while (text.size() + 6 < chunk - 8) {
    text += "row,1\n";
    rows += "[row|1]";
  }
  const std::string last(chunk - 1 - text.size(), 'z');
  text += last + "\n";
  ASSERT_EQ(text.size(), chunk);
  EXPECT_EQ(ReadAll(text, false), rows + "[" + last + "]");
}

TEST(EncryptedCsvReader, HeaderWithoutLineFeedDiscardsFirstChunk) {
  const std::string header(EncryptedCsvReader::kChunkSize + 6, 'h');
  // The chunk ends 6 bytes into the header; reading resumes mid-line.
  EXPECT_EQ(ReadAll(header + "\na,b\n", true), "[hhhhhh][a|b]");
}

TEST(EncryptedCsvReader, CountsLinesFromTheFileStart) {
  kelda_test::TemporaryFolder dir;
  const std::string path = dir.path() + "lines.csv.enc";
  ASSERT_TRUE(kelda_test::WriteEncipheredFile(path, "header\na\n\"b\nc\"\nd\ne", kKey));
  EncryptedCsvReader reader;
  CsvOptions options;
  options.skipHeader = true;
  ASSERT_TRUE(reader.Open(path, kKey, options));
  std::vector<uint32_t> lines;
  std::vector<bool> ended;
  while (reader.ReadRow() != 0) {
    lines.push_back(reader.rowLine());
    ended.push_back(reader.rowEndedByLineFeed());
  }
  EXPECT_EQ(lines, (std::vector<uint32_t>{2, 3, 5, 6}));
  EXPECT_EQ(ended, (std::vector<bool>{true, true, true, false}));
}

TEST(EncryptedCsvReader, MissingFileOrEmptyKeyDoesNotOpen) {
  kelda_test::TemporaryFolder dir;
  EncryptedCsvReader missing;
  EXPECT_FALSE(missing.Open(dir.path() + "absent.csv.enc", kKey, CsvOptions{}));
  EXPECT_EQ(missing.ReadRow(), 0);

  ASSERT_TRUE(kelda_test::WriteEncipheredFile(dir.path() + "present.csv.enc", "a\n", kKey));
  EncryptedCsvReader unkeyed;
  EXPECT_FALSE(unkeyed.Open(dir.path() + "present.csv.enc", "", CsvOptions{}));
  EXPECT_EQ(unkeyed.ReadRow(), 0);
}

TEST(EncryptedCsvReader, PartialFinalBlockStaysInsideTheBuffer) {
  kelda_test::TemporaryFolder dir;
  const std::string path = dir.path() + "odd.csv.enc";
  // This text is exactly 8 bytes, one whole block without filler, so the 3 bytes appended below
  // form a partial block of their own.
  ASSERT_TRUE(kelda_test::WriteEncipheredFile(path, "a,b\nc,d\n", kKey));
  const std::string bytes = kelda_test::ReadBytes(path);
  ASSERT_TRUE(kelda_test::WriteBytes(path, bytes + "xyz"));  // 3 stray bytes
  EncryptedCsvReader reader;
  ASSERT_TRUE(reader.Open(path, kKey, CsvOptions{}));
  ASSERT_EQ(reader.ReadRow(), 2);
  ASSERT_EQ(reader.ReadRow(), 2);
  EXPECT_EQ(reader.fields()[1], "d");
  // The stray block deciphers to noise; whatever it yields, reading ends.
  int32_t extra = 0;
  while (reader.ReadRow() != 0) ++extra;
  EXPECT_LE(extra, 1);
}

TEST(EncryptedCsvReader, WrongKeyYieldsNoise) {
  kelda_test::TemporaryFolder dir;
  const std::string path = dir.path() + "keyed.csv.enc";
  ASSERT_TRUE(kelda_test::WriteEncipheredFile(path, "ADMIMETH,11\nADMIMETH,12\n", kKey));
  EncryptedCsvReader reader;
  ASSERT_TRUE(reader.Open(path, "another_key_0000", CsvOptions{}));
  const int32_t count = reader.ReadRow();
  // The count itself is not fixed, since noise may split anywhere; the && keeps fields()[0] from
  // being read unless two fields came back.
  EXPECT_FALSE(count == 2 && reader.fields()[0] == "ADMIMETH");
}

}  // namespace
}  // namespace kelda
