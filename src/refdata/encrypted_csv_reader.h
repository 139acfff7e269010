#ifndef KELDA_REFDATA_ENCRYPTED_CSV_READER_H_
#define KELDA_REFDATA_ENCRYPTED_CSV_READER_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "refdata/blowfish.h"

namespace kelda {

struct CsvOptions {
  bool skipHeader = false;  // discard the first line right after opening
  char separator = ',';
  char quote = '"';
};

// Reads one enciphered CSV file row by row, deciphering it in 4096-byte
// chunks. Call Open once, then ReadRow until it returns 0; destroying the
// reader closes the file. One thread at a time.
class EncryptedCsvReader {
 public:
  static constexpr int32_t kChunkSize = 4096;

  EncryptedCsvReader() = default;
  ~EncryptedCsvReader();
  EncryptedCsvReader(const EncryptedCsvReader&) = delete;
  EncryptedCsvReader& operator=(const EncryptedCsvReader&) = delete;

  // Keys the cipher, opens `path` and skips the header line when asked.
  // False when the key is empty or the file cannot be opened and read.
  bool Open(const std::string& path, const std::string& key, const CsvOptions& options);

  // Reads the next row into fields() and returns its field count, at least 1
  // for a row ended by a line feed; 0 at the end of the data.
  int32_t ReadRow();

  // The row last read; valid until the next ReadRow.
  const std::vector<std::string>& fields() const { return fields_; }

  // The 1-based line of the file on which the row last read began. Every
  // line feed counts, quoted ones and the skipped header's included.
  uint32_t rowLine() const { return rowLine_; }

  // Whether the row last read ended with a line feed (rather than with the
  // end of the data).
  bool rowEndedByLineFeed() const { return rowEndedByLineFeed_; }

 private:
  bool CanRead() const;
  void Refill();
  std::string* NewField();

  Blowfish cipher_;
  std::FILE* stream_ = nullptr;
  int32_t position_ = 0;
  int32_t count_ = 0;
  char chunk_[kChunkSize];
  std::vector<std::string> fields_;
  size_t fieldsUsed_ = 0;
  CsvOptions options_;
  uint32_t lineFeeds_ = 0;
  uint32_t rowLine_ = 0;
  bool rowEndedByLineFeed_ = false;
};

}  // namespace kelda

#endif  // KELDA_REFDATA_ENCRYPTED_CSV_READER_H_
