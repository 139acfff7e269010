#ifndef KELDA_REFDATA_ENCRYPTED_CSV_READER_H_
#define KELDA_REFDATA_ENCRYPTED_CSV_READER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "refdata/deciphered_csv.h"

namespace kelda {

// Reads one enciphered CSV file row by row (DecipheredCsv), each row's
// fields as strings of their own. Call Open once, then ReadRow until it
// returns 0. One thread at a time.
class EncryptedCsvReader {
 public:
  // The header line is looked for in the first kChunkSize bytes only.
  static constexpr int32_t kChunkSize = static_cast<int32_t>(DecipheredCsv::kHeaderSearchBytes);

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
  uint32_t rowLine() const { return csv_.rowLine(); }

  // Whether the row last read ended with a line feed (rather than with the
  // end of the data).
  bool rowEndedByLineFeed() const { return csv_.rowEndedByLineFeed(); }

 private:
  DecipheredCsv csv_;
  std::vector<std::string> fields_;
};

}  // namespace kelda

#endif  // KELDA_REFDATA_ENCRYPTED_CSV_READER_H_
