#ifndef KELDA_TOOLS_KELDA_HOST_GROUP_CSV_READER_H_
#define KELDA_TOOLS_KELDA_HOST_GROUP_CSV_READER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "group_input_file.h"
#include "group_read_buffer.h"

namespace kelda_tool {

using CsvRow = std::vector<std::string>;

// One record of a CSV input.
struct CsvRecord {
  CsvRow cells;
  std::uint64_t row = 0;   // records counted from 1 (the header), blank lines not counted
  std::uint64_t line = 0;  // the line it begins on, counted from 1
};

// A record that was skipped, and why.
struct CsvReadProblem {
  std::uint64_t row = 0;
  std::uint64_t line = 0;
  std::string reason;
  std::string raw;  // its text as read, at most kRawKept bytes
  // The input ended inside a quoted cell of the record: more of the input
  // would have finished it.
  bool unfinished = false;
};

// Reads the records of one CSV input (RFC 4180) in bounded memory, holding
// the record being read and one chunk. Used by one thread.
//
// A malformed record is reported and skipped, and reading goes on after it:
// a quote inside an unquoted cell or text after a closing quote skips that
// record; a record that reaches the size limit, or the end of the input
// inside a quoted cell, skips to the line after the one it began on, so that
// one stray quote costs one row, not the rest of the file.
class CsvReader {
 public:
  static constexpr std::size_t kRawKept = 1024;

  struct Settings {
    char delimiter = ',';
    std::size_t maxRecordBytes = std::size_t{64} << 20;
    std::size_t chunkSize = std::size_t{256} << 10;
  };

  CsvReader(ByteSource& input, const Settings& settings);

  // The next well-formed record; false at the end of the input. Records
  // skipped on the way are added to `problems`.
  bool Next(CsvRecord& record, std::vector<CsvReadProblem>& problems);

  // The text of the record last given by Next, at most kRawKept bytes.
  std::string RawText() const;
  // Where that record ends in the input, in bytes from its start (its line
  // break not counted).
  std::uint64_t RecordEndOffset() const { return dropped_ + lastEnd_; }

 private:
  enum class State { CellStart, Unquoted, Quoted, QuoteInQuoted };
  enum class Scan { Complete, NeedMore };

  Scan FindRecordEnd();
  bool Fill();
  void Compact();
  bool SplitCells(std::size_t begin, std::size_t end, CsvRow& cells, std::string& error) const;
  void SkipToLineAfterStart(std::vector<CsvReadProblem>& problems, const std::string& reason,
                            bool unfinished = false);
  void StartRecord();

  ByteSource& input_;
  const Settings settings_;
  ReadBuffer buffer_;
  std::size_t end_ = 0;          // bytes held
  std::size_t recordStart_ = 0;  // where the record being read begins
  std::size_t scan_ = 0;         // how far it has been scanned
  State state_ = State::CellStart;
  std::string malformed_;              // first grammar error met in the record
  std::size_t firstBreak_ = SIZE_MAX;  // the record's first line break, if seen
  std::uint64_t breaksInRecord_ = 0;
  bool atEnd_ = false;
  std::uint64_t row_ = 0;
  std::uint64_t line_ = 1;  // the line the record being read begins on
  std::size_t lastBegin_ = 0;
  std::size_t lastEnd_ = 0;
  std::uint64_t dropped_ = 0;  // bytes moved out of the buffer before its start
};

// "," ";" "\t" "|" from what --delimiter takes: one of those characters, or
// "tab"; false for anything else.
bool ParseDelimiter(const std::string& text, char& delimiter);

// The delimiter a header line uses, when it is one cell (no comma) holding a
// semicolon or a tab; 0 otherwise.
char SniffDelimiter(const std::string& headerLine);

// How a delimiter is named in messages: "\",\"", "tab".
std::string DelimiterName(char delimiter);

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_HOST_GROUP_CSV_READER_H_
