// RFC 4180 records, parsed by libcsv in strict mode: cells separated by the
// delimiter, records ended by a line feed, a carriage return and line feed,
// or a lone carriage return. A cell that begins with a quote is quoted: it
// runs to the next quote not doubled, and may hold delimiters, line breaks
// and doubled quotes; after its closing quote comes a delimiter or the end
// of the record. A quote anywhere else is an error. Spaces are data (libcsv
// would trim them). A record of no bytes is a blank line, skipped.
//
// libcsv is fed one piece at a time, a piece ending at the first line break
// (or at the end of the chunk held), so that after each piece the reader
// knows whether a record ended there: that gives each record its lines,
// its raw text and its end offset, and bounds its size before libcsv has
// buffered more of it. Line breaks between records never reach libcsv.
#include "group_csv_reader.h"

#include <csv.h>

#include <algorithm>
#include <cstring>

namespace kelda_tool {
namespace {

constexpr unsigned char kParserOptions = CSV_STRICT | CSV_STRICT_FINI;
// libcsv grows its cell buffer by this much at a time.
constexpr std::size_t kParserBlock = std::size_t{1} << 20;
// A parser whose cell buffer grew past this for one long record is made
// again, so that the memory goes back.
constexpr std::size_t kParserKept = std::size_t{4} << 20;

// The fewest cells a record may have, whatever the limit.
constexpr std::size_t kFewestCells = std::size_t{1} << 16;

bool IsBreak(char c) { return c == '\n' || c == '\r'; }

int NoSpaces(unsigned char) { return 0; }

std::string Bytes(std::uint64_t count) {
  if (count >= (std::uint64_t{1} << 20) && count % (std::uint64_t{1} << 20) == 0) {
    return std::to_string(count >> 20) + " MiB";
  }
  return std::to_string(count) + " bytes";
}

std::string TooManyCells(std::size_t maxCells) {
  return "a record of more than " + std::to_string(maxCells) + " cells (--max-line-bytes), skipped";
}

}  // namespace

void CsvReader::ParserDeleter::operator()(csv_parser* parser) const {
  csv_free(parser);
  delete parser;
}

CsvReader::CsvReader(ByteSource& input, const Settings& settings)
    : settings_(settings),
      input_(input, settings.temporaryFolder, settings.heldInMemory),
      chunk_(new char[std::max<std::size_t>(settings.chunkSize, 1)]) {
  ResetParser();
}

CsvReader::~CsvReader() = default;

void CsvReader::ResetParser() {
  parser_.reset();
  parser_.reset(new csv_parser);
  csv_init(parser_.get(), kParserOptions);
  csv_set_delim(parser_.get(), static_cast<unsigned char>(settings_.delimiter));
  csv_set_space_func(parser_.get(), NoSpaces);
  csv_set_blk_size(parser_.get(), kParserBlock);
}

void CsvReader::OnCell(void* cell, std::size_t size, void* reader) {
  static_cast<CsvReader*>(reader)->cells_.emplace_back(static_cast<const char*>(cell), size);
}

void CsvReader::OnRecordEnd(int, void* reader) {
  static_cast<CsvReader*>(reader)->recordEnded_ = true;
}

bool CsvReader::Fill() {
  if (atEnd_) return false;
  chunkOffset_ += chunkEnd_;
  chunkPos_ = 0;
  chunkEnd_ = input_.Read(chunk_.get(), std::max<std::size_t>(settings_.chunkSize, 1));
  if (chunkEnd_ == 0) atEnd_ = true;
  return chunkEnd_ > 0;
}

// A carriage return and the line feed after it are one line break.
void CsvReader::CountBreak(char c) {
  if (c != '\n' || !afterCarriageReturn_) ++line_;
  afterCarriageReturn_ = c == '\r';
}

// Reads past the rest of the current line and its line break; false when
// the input ends first.
bool CsvReader::SkipRestOfLine() {
  for (;;) {
    if (chunkPos_ == chunkEnd_ && !Fill()) return false;
    const char* begin = chunk_.get() + chunkPos_;
    const char* end = chunk_.get() + chunkEnd_;
    const char* found = std::find_if(begin, end, IsBreak);
    chunkPos_ = static_cast<std::size_t>(found - chunk_.get());
    if (found == end) continue;
    if (found != begin) afterCarriageReturn_ = false;
    CountBreak(*found);
    ++chunkPos_;
    return true;
  }
}

void CsvReader::StartRecord() {
  inRecord_ = true;
  recordEnded_ = false;
  recordLine_ = line_;
  recordBytes_ = 0;
  pastFirstLine_ = false;
  raw_.clear();
  cells_.clear();
}

void CsvReader::EndRecord() {
  inRecord_ = false;
  input_.ForgetMark();
  if (csv_get_buffer_size(parser_.get()) > kParserKept) ResetParser();
}

void CsvReader::HandOut(CsvRecord& record, std::uint64_t end) {
  ++row_;
  record.cells = std::move(cells_);
  cells_ = CsvRow();
  record.row = row_;
  record.line = recordLine_;
  lastEnd_ = end;
  if (raw_.size() > kRawKept) raw_.resize(kRawKept);
  lastRaw_ = std::move(raw_);
  raw_ = std::string();
  EndRecord();
}

// Skips a record that cannot be read, from the line after the one it began
// on, going back there when the record went past it.
void CsvReader::SkipRecord(std::vector<CsvReadProblem>& problems, const std::string& reason,
                           bool unfinished) {
  ++row_;
  CsvReadProblem problem;
  problem.row = row_;
  problem.line = recordLine_;
  problem.reason = reason + "; reading resumes at line " + std::to_string(recordLine_ + 1);
  problem.unfinished = unfinished;
  problem.raw = raw_.substr(0, kRawKept);
  const bool pastFirstLine = pastFirstLine_;
  const std::uint64_t secondLine = secondLine_;
  ResetParser();
  inRecord_ = false;
  if (!pastFirstLine) {
    input_.ForgetMark();
    if (!recordEnded_) SkipRestOfLine();
    problems.push_back(std::move(problem));
    return;
  }
  line_ = recordLine_ + 1;
  afterCarriageReturn_ = secondLineAfterCarriageReturn_;
  if (secondLine >= chunkOffset_) {
    // Still held: no need to read it again.
    input_.ForgetMark();
    chunkPos_ = static_cast<std::size_t>(secondLine - chunkOffset_);
    atEnd_ = false;
  } else {
    std::string error;
    if (input_.GoBack(secondLine, error)) {
      chunkOffset_ = secondLine;
      chunkPos_ = chunkEnd_ = 0;
      atEnd_ = false;
    } else {
      problem.reason += ", but " + error + ": the rest of the input is not read";
      chunkPos_ = chunkEnd_;
      atEnd_ = true;
    }
  }
  problems.push_back(std::move(problem));
}

// The input ended inside a record.
bool CsvReader::FinishAtEnd(CsvRecord& record, std::vector<CsvReadProblem>& problems) {
  if (csv_fini(parser_.get(), OnCell, OnRecordEnd, this) != 0) {
    SkipRecord(problems,
               "a quoted cell opened on line " + std::to_string(recordLine_) +
                   " is still open at the end of the input",
               true);
    return false;
  }
  HandOut(record, chunkOffset_ + chunkEnd_);
  return true;
}

bool CsvReader::Next(CsvRecord& record, std::vector<CsvReadProblem>& problems) {
  const std::size_t limit = settings_.maxRecordBytes;
  const std::size_t maxCells = std::max(limit / sizeof(std::string), kFewestCells);
  for (;;) {
    if (!inRecord_) {
      for (;;) {
        if (chunkPos_ == chunkEnd_ && !Fill()) return false;
        char c = chunk_[chunkPos_];
        if (!IsBreak(c)) break;
        CountBreak(c);
        ++chunkPos_;
      }
      afterCarriageReturn_ = false;
      StartRecord();
    }
    if (chunkPos_ == chunkEnd_ && !Fill()) {
      if (FinishAtEnd(record, problems)) return true;
      continue;
    }
    const char* begin = chunk_.get() + chunkPos_;
    const char* end = chunk_.get() + chunkEnd_;
    const char* found = std::find_if(begin, end, IsBreak);
    const bool broken = found != end;
    const std::size_t size = static_cast<std::size_t>(found - begin) + (broken ? 1 : 0);
    if (raw_.size() <= kRawKept) {
      raw_.append(begin, std::min(size, kRawKept + 1 - raw_.size()));
    }
    recordEnded_ = false;
    const std::size_t parsed = csv_parse(parser_.get(), begin, size, OnCell, OnRecordEnd, this);
    if (parsed < size) {
      const int error = csv_error(parser_.get());
      std::string reason = error != CSV_EPARSE ? "a cell too large to hold"
                           : parser_->quoted   ? "text after the closing quote of a quoted cell"
                                             : "a quote inside a cell that does not begin with one";
      if (pastFirstLine_) {
        SkipRecord(problems, reason, false);
        continue;
      }
      chunkPos_ += size;
      afterCarriageReturn_ = false;
      if (broken) {
        CountBreak(*found);
      } else {
        SkipRestOfLine();
      }
      ++row_;
      CsvReadProblem problem;
      problem.row = row_;
      problem.line = recordLine_;
      problem.reason = reason + "; the row is skipped";
      problem.raw = raw_.substr(0, kRawKept);
      problems.push_back(std::move(problem));
      ResetParser();
      inRecord_ = false;
      input_.ForgetMark();
      continue;
    }
    chunkPos_ += size;
    recordBytes_ += size;
    if (found != begin) afterCarriageReturn_ = false;
    if (broken) CountBreak(*found);
    if (recordEnded_) {
      const std::uint64_t recordEnd = chunkOffset_ + chunkPos_ - 1;
      if (recordBytes_ - 1 > limit) {
        SkipRecord(problems,
                   "a record longer than " + Bytes(limit) + " (--max-line-bytes), skipped", false);
        continue;
      }
      if (cells_.size() > maxCells) {
        SkipRecord(problems, TooManyCells(maxCells), false);
        continue;
      }
      raw_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(raw_.size(), recordBytes_ - 1)));
      HandOut(record, recordEnd);
      return true;
    }
    if (broken && !pastFirstLine_) {
      // A line break inside a quoted cell: the line after it is where
      // reading resumes should the record turn out unreadable.
      pastFirstLine_ = true;
      secondLine_ = chunkOffset_ + chunkPos_;
      secondLineAfterCarriageReturn_ = *found == '\r';
      input_.Mark(secondLine_, chunk_.get() + chunkPos_, chunkEnd_ - chunkPos_);
    }
    if (recordBytes_ > limit || parser_->entry_pos > limit) {
      SkipRecord(problems, "a record longer than " + Bytes(limit) + " (--max-line-bytes), skipped",
                 false);
      continue;
    }
    // Each cell costs more held than read: a record of tiny cells is
    // bounded by their count.
    if (cells_.size() > maxCells) {
      SkipRecord(problems, TooManyCells(maxCells), false);
      continue;
    }
  }
}

bool ParseDelimiter(const std::string& text, char& delimiter) {
  if (text == "tab" || text == "\t" || text == "\\t") {
    delimiter = '\t';
    return true;
  }
  if (text == "," || text == ";" || text == "|") {
    delimiter = text[0];
    return true;
  }
  return false;
}

char SniffDelimiter(const std::string& headerLine) {
  if (headerLine.find(',') != std::string::npos) return 0;
  if (headerLine.find('\t') != std::string::npos) return '\t';
  if (headerLine.find(';') != std::string::npos) return ';';
  return 0;
}

std::string DelimiterName(char delimiter) {
  if (delimiter == '\t') return "tab";
  return std::string("\"") + delimiter + "\"";
}

}  // namespace kelda_tool
