/*
 * Holds enciphered data files to their filler rule. Text is padded with double quotes to whole
 * 8-byte blocks, and deciphering removes those after a final line feed. Files are also read
 * through EncryptedCsvReader, whose quote handling keeps leftover filler out of the fields.
 */
#include "refdata/data_file_codec.h"

#include <gtest/gtest.h>

#include <string>

#include "refdata/encrypted_csv_reader.h"
#include "support/data_files.h"
#include "support/test_files.h"

namespace kelda {
namespace {

const std::string kKey = "KTV_5917quillbne";

TEST(DataFileCodec, PadsToWholeBlocksWithQuotes) {
  for (size_t length = 0; length <= 17; ++length) {
    const std::string text(length, 'x');
    const std::string data = EncipherDataText(text, kKey);
    // Rounds up to a multiple of 8: 0 stays 0, 1 gives 8, 9 gives 16.
    EXPECT_EQ(data.size(), (length + 7) / 8 * 8) << length;
  }
  const std::string deciphered = DecipherDataText(EncipherDataText("abc", kKey), kKey);
  EXPECT_EQ(deciphered, "abc\"\"\"\"\"");  // no final line feed: the filler stays visible
}

TEST(DataFileCodec, DecipherRemovesFillerAfterTheLastLineFeed) {
  const char* texts[] = {"a,b\n", "a,b\nc,d\n", "12345678\n", "\n", "x\n\"\"\n"};
  for (const char* text : texts) {
    EXPECT_EQ(DecipherDataText(EncipherDataText(text, kKey), kKey), text) << text;
  }
}

TEST(DataFileCodec, FillerReadsAsNothing) {
  // Every row of the text comes back, and the filler adds no row, whether
  // or not the text ends with a line feed.
  struct Case {
    const char* text;
    int32_t rows;
  };
  // The third text gains two quotes, which add nothing, so its last line still ends in a separator
  // and is dropped. In the fourth, three filler quotes close, reopen and close the open field.
  const Case cases[] = {{"a,b\n", 1}, {"a,b\nc", 2}, {"a,b\nc,", 1}, {"a,\"b\n", 1}};
  kelda_test::TemporaryFolder dir;
  for (const Case& c : cases) {
    ASSERT_TRUE(kelda_test::WriteEncipheredFile(dir.path() + "f.enc", c.text, kKey));
    EncryptedCsvReader reader;
    ASSERT_TRUE(reader.Open(dir.path() + "f.enc", kKey, CsvOptions{}));
    int32_t rows = 0;
    std::string last;
    while (reader.ReadRow() != 0) {
      ++rows;
      last = reader.fields().back();
    }
    EXPECT_EQ(rows, c.rows) << c.text;
    EXPECT_EQ(last.find('"'), std::string::npos) << c.text;
  }
}

TEST(DataFileCodec, EmptyKeyGivesNothing) {
  EXPECT_EQ(EncipherDataText("a\n", ""), "");
  EXPECT_EQ(DecipherDataText("12345678", ""), "");
}

}  // namespace
}  // namespace kelda
