// The enciphered CSV reader on any text: the input is enciphered, written to
// a file and read back row by row, so the reader deciphers exactly that text.
//
// Input: byte 0 holds the options: bit 0 skip the header, bits 1-2 the
// separator, bits 3-4 the quote character, bits 5-6 the key, bit 7 cut the
// file to a length that is not a whole number of blocks (byte 1 says how
// many bytes to drop, 1 to 7). The rest is the text.
//
// Properties: the rows equal those of a plain one-pass reading of the same
// text by the CSV rules below (which knows nothing of chunks); once ReadRow
// returns 0 it keeps returning 0. A cut file yields a bounded number of
// rows and nothing outside the reader's buffers is touched.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "refdata/blowfish.h"
#include "refdata/encrypted_csv_reader.h"
#include "refdata/reference_data.h"
#include "support/data_files.h"
#include "support/test_files.h"

namespace {

constexpr size_t kChunk = static_cast<size_t>(kelda::EncryptedCsvReader::kChunkSize);

struct Row {
  std::vector<std::string> fields;
  uint32_t line = 0;
  bool endedByLineFeed = false;
};

// The CSV rules applied to the whole text at once: a quote toggles and is
// dropped; outside quotes a separator starts a field and a line feed ends
// the row; an unfinished last row counts only when its last field is
// non-empty. The skipped header is looked for in the first chunk only.
std::vector<Row> ExpectedRows(const std::string& text, const kelda::CsvOptions& options) {
  std::vector<Row> rows;
  size_t position = 0;
  uint32_t lineFeeds = 0;
  if (options.skipHeader) {
    const size_t firstChunk = text.size() < kChunk ? text.size() : kChunk;
    const size_t lineFeed = text.find('\n');
    if (lineFeed != std::string::npos && lineFeed < firstChunk) {
      position = lineFeed + 1;
      lineFeeds = 1;
    } else {
      position = firstChunk;
    }
  }
  for (;;) {
    Row row;
    row.fields.emplace_back();
    row.line = lineFeeds + 1;
    bool inQuotes = false;
    while (position < text.size() && !row.endedByLineFeed) {
      const char c = text[position++];
      if (c == options.quote) {
        inQuotes = !inQuotes;
      } else if (!inQuotes && c == options.separator) {
        row.fields.emplace_back();
      } else if (!inQuotes && c == '\n') {
        ++lineFeeds;
        row.endedByLineFeed = true;
      } else {
        if (c == '\n') ++lineFeeds;
        row.fields.back().push_back(c);
      }
    }
    if (!row.endedByLineFeed && row.fields.back().empty()) return rows;
    rows.push_back(row);
    if (!row.endedByLineFeed) return rows;
  }
}

std::string Describe(const std::vector<std::string>& fields) {
  std::string text;
  for (const auto& field : fields) text += "[" + field + "]";
  return text;
}

std::string folder;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  folder = kelda_test::MakeTemporaryFolder("kelda-csv-fuzz");
  if (folder.empty()) kelda_fuzz::Fail("no temporary folder");
  kelda_test::RemoveAtExit(folder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kelda_fuzz::FuzzInput input(data, size);
  const uint8_t flags = input.Byte();
  const uint8_t cut = static_cast<uint8_t>(1 + input.Byte() % 7);
  const std::string text = input.Rest();

  static const char kSeparators[] = {',', ';', '\n', '"'};
  static const char kQuotes[] = {'"', '\'', ',', '\0'};
  static const std::string kKeys[] = {kelda::kDefaultDataKey, "k", std::string(56, 'K'),
                                      std::string(kelda::Blowfish::kMaxKeyBytes, '\xff')};
  kelda::CsvOptions options;
  options.skipHeader = (flags & 1) != 0;
  options.separator = kSeparators[(flags >> 1) & 3];
  options.quote = kQuotes[(flags >> 3) & 3];
  const std::string& key = kKeys[(flags >> 5) & 3];
  const bool cutFile = (flags & 0x80) != 0;

  // Padding with NUL bytes keeps the deciphered text exactly text + padding.
  std::string bytes = kelda_test::Encipher(text, key, '\0');
  std::string plain = text;
  plain.append(bytes.size() - text.size(), '\0');
  if (cutFile) bytes.resize(bytes.size() >= cut ? bytes.size() - cut : 0);
  const std::string path = folder + "input.csv.enc";
  kelda_fuzz::Check(kelda_test::WriteBytes(path, bytes), "the input file is written");

  kelda::EncryptedCsvReader reader;
  kelda_fuzz::Check(reader.Open(path, key, options), "an existing file opens");
  if (cutFile) {
    // Whatever the stale bytes of the last block decipher to, the rows end.
    for (size_t rows = 0;; ++rows) {
      kelda_fuzz::Check(rows <= bytes.size() + 1, "a cut file yields a bounded number of rows");
      const int32_t count = reader.ReadRow();
      if (count == 0) break;
      kelda_fuzz::Check(static_cast<size_t>(count) == reader.fields().size(),
                        "ReadRow returns the number of fields");
    }
  } else {
    const bool linesCounted = options.separator != '\n' && options.quote != '\n';
    for (const Row& expected : ExpectedRows(plain, options)) {
      const int32_t count = reader.ReadRow();
      kelda_fuzz::Check(count > 0 && static_cast<size_t>(count) == reader.fields().size() &&
                            reader.fields() == expected.fields,
                        "the reader's row equals the expected row",
                        Describe(reader.fields()) + " expected " + Describe(expected.fields));
      kelda_fuzz::Check(reader.rowEndedByLineFeed() == expected.endedByLineFeed,
                        "the row ends as expected");
      if (linesCounted) {
        kelda_fuzz::Check(reader.rowLine() == expected.line, "the row starts on the expected line");
      }
    }
  }
  kelda_fuzz::Check(reader.ReadRow() == 0 && reader.ReadRow() == 0,
                    "after the last row ReadRow keeps returning 0");
  return 0;
}
