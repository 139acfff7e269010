#ifndef KELDA_REFDATA_DECIPHERED_CSV_H_
#define KELDA_REFDATA_DECIPHERED_CSV_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "refdata/blowfish.h"

namespace kelda {

struct CsvOptions {
  bool skipHeader = false;  // discard the first line right after opening
  char separator = ',';
  char quote = '"';
};

// One enciphered CSV file, read whole at Open and deciphered as its rows are
// read, split row by row into cells viewed in the deciphered text: a cell is
// never copied.
// Dropping a cell's quotes moves its bytes within the text, never into
// another cell, so every cell viewed stays valid, whatever is read later,
// for as long as the file is open (until the next Open or destruction).
// One thread at a time.
class DecipheredCsv {
 public:
  // The header line is looked for in this many bytes from the start only.
  static constexpr size_t kHeaderSearchBytes = 4096;

  DecipheredCsv() = default;
  DecipheredCsv(const DecipheredCsv&) = delete;
  DecipheredCsv& operator=(const DecipheredCsv&) = delete;

  // Keys the cipher, reads and deciphers the file at `path` and skips the
  // header line when asked. False, reading nothing, when the key is empty
  // or the file cannot be opened; a read error ends the text where it
  // occurred.
  bool Open(const std::string& path, const std::string& key, const CsvOptions& options);

  // Reads the next row into cells() and returns its cell count, at least 1
  // for a row ended by a line feed; 0 at the end of the text.
  int32_t ReadRow();

  // The row last read.
  const std::vector<std::string_view>& cells() const { return cells_; }

  // The 1-based line of the file on which the row last read began. Every
  // line feed counts, quoted ones and the skipped header's included.
  uint32_t rowLine() const { return rowLine_; }

  // Whether the row last read ended with a line feed (rather than with the
  // end of the text).
  bool rowEndedByLineFeed() const { return rowEndedByLineFeed_; }

 private:
  // The cells of the row being read go over those of the row before, so
  // the vector grows only for a row longer than any before it.
  void AddCell(const char* begin, const char* end) {
    const std::string_view cell(begin, static_cast<size_t>(end - begin));
    if (cellCount_ < cells_.size()) {
      cells_[cellCount_] = cell;
    } else {
      cells_.push_back(cell);
    }
    ++cellCount_;
  }
  int32_t EndRow() {
    cells_.resize(cellCount_);
    return static_cast<int32_t>(cellCount_);
  }

  void DecipherMore();

  Blowfish cipher_;
  std::unique_ptr<char[]> text_;  // the file, deciphered up to deciphered_
  size_t size_ = 0;
  size_t deciphered_ = 0;
  size_t position_ = 0;
  std::vector<std::string_view> cells_;
  size_t cellCount_ = 0;  // of the row being read
  CsvOptions options_;
  uint32_t lineFeeds_ = 0;
  uint32_t rowLine_ = 0;
  bool rowEndedByLineFeed_ = false;
};

}  // namespace kelda

#endif  // KELDA_REFDATA_DECIPHERED_CSV_H_
