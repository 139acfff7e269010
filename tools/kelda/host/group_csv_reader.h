#ifndef KELDA_TOOLS_KELDA_HOST_GROUP_CSV_READER_H_
#define KELDA_TOOLS_KELDA_HOST_GROUP_CSV_READER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "group_input_file.h"
#include "group_rereadable_input.h"

struct csv_parser;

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

// Reads the records of one CSV input (RFC 4180) with libcsv, in bounded
// memory: a chunk, the record being read (of a very long one, a few MiB),
// and what has to be read again after a record that cannot be read (see
// RereadableInput).
// Used by one thread; borrows `input`, which must outlive it.
//
// A malformed record is reported and skipped, and reading goes on after it:
// a quote inside an unquoted cell or text after a closing quote skips the
// rest of the line it is met on; a record that reaches the size limit, or
// the end of the input inside a quoted cell, skips to the line after the
// one it began on, so that one stray quote costs one row, not the rest of
// the file.
class CsvReader {
 public:
  static constexpr std::size_t kRawKept = 1024;

  struct Settings {
    char delimiter = ',';
    std::size_t maxRecordBytes = std::size_t{64} << 20;
    std::size_t chunkSize = std::size_t{256} << 10;
    // Where the bytes to read again go when they are many and the input
    // cannot go back (a pipe); empty: the system's temporary folder.
    std::string temporaryFolder;
    std::size_t heldInMemory = RereadableInput::kHeldInMemory;
    // Cells of one record held beyond this are let go while the record is
    // followed to its end, and parsed again should it end well.
    std::size_t parsedInMemory = std::size_t{4} << 20;
  };

  CsvReader(ByteSource& input, const Settings& settings);
  ~CsvReader();
  CsvReader(const CsvReader&) = delete;
  CsvReader& operator=(const CsvReader&) = delete;

  // The next well-formed record; false at the end of the input. Records
  // skipped on the way are added to `problems`.
  bool Next(CsvRecord& record, std::vector<CsvReadProblem>& problems);

  // The text of the record last given by Next, at most kRawKept bytes.
  std::string RawText() const { return lastRaw_; }
  // Where that record ends in the input, in bytes from its start (its line
  // break not counted).
  std::uint64_t RecordEndOffset() const { return lastEnd_; }

  // Whether bytes to read again ever went to a temporary file; for tests.
  bool spilled() const { return input_.spilled(); }

 private:
  struct ParserDeleter {
    void operator()(csv_parser* parser) const;
  };

  static void OnCell(void* cell, std::size_t size, void* reader);
  static void OnRecordEnd(int terminator, void* reader);

  void ResetParser();
  bool Fill();
  bool GoTo(std::uint64_t offset, std::string& error);
  void CountBreak(char c);
  bool SkipRestOfLine(std::string* raw = nullptr);
  void StartRecord();
  void EndRecord();
  void HandOut(CsvRecord& record, std::uint64_t end);
  void DropCells();
  void ReadAgain(std::vector<CsvReadProblem>& problems);
  void SkipRecord(std::vector<CsvReadProblem>& problems, const std::string& reason,
                  bool unfinished);
  void SkipTooLong(std::vector<CsvReadProblem>& problems);

  const Settings settings_;
  const std::size_t chunkSize_;
  RereadableInput input_;
  std::unique_ptr<csv_parser, ParserDeleter> parser_;
  // The bytes held: at heldOffset_ in the input, heldPos_ the next one.
  std::unique_ptr<char[]> buffer_;
  std::size_t heldPos_ = 0;
  std::size_t heldEnd_ = 0;
  std::uint64_t heldOffset_ = 0;
  bool atEnd_ = false;
  std::uint64_t line_ = 1;  // the line of the next byte, counted from 1
  bool afterCarriageReturn_ = false;
  std::uint64_t row_ = 0;
  std::uint64_t readAgainFrom_ = UINT64_MAX;  // the record to parse again, keeping everything

  // The record being read.
  bool inRecord_ = false;
  bool recordEnded_ = false;   // libcsv ended it
  bool recordMarked_ = false;  // the input keeps it from its start
  bool keepEverything_ = false;
  bool dropped_ = false;  // its cells were let go
  std::uint64_t recordStart_ = 0;
  std::uint64_t recordLine_ = 0;
  std::uint64_t recordBytes_ = 0;
  // Where its second line begins, once it went past its first.
  bool pastFirstLine_ = false;
  std::uint64_t secondLine_ = 0;
  bool secondLineAfterCarriageReturn_ = false;
  std::string raw_;
  CsvRow cells_;
  std::size_t cellBytes_ = 0;

  std::string lastRaw_;
  std::uint64_t lastEnd_ = 0;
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
