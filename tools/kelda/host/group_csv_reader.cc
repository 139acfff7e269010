// RFC 4180 records, parsed by libcsv in strict mode: cells separated by the
// delimiter, records ended by a line feed, a carriage return and line feed,
// or a lone carriage return. A cell that begins with a quote is quoted: it
// runs to the next quote not doubled, and may hold delimiters, line breaks
// and doubled quotes; after its closing quote comes a delimiter or the end
// of the record. A quote anywhere else is an error. Spaces are data (libcsv
// would trim them). A record of no bytes is a blank line, skipped.
//
// libcsv is fed one piece at a time, a piece ending at the first line break
// (or at the end of the bytes held), so that after each piece the reader
// knows whether a record ended there: that gives each record its lines, its
// raw text and its end offset, and bounds its size before libcsv has
// buffered more of it. Line breaks between records never reach libcsv.
//
// Memory: the bytes of a record are held from its start until it reaches
// kCarried bytes or its first line break inside a quote; from then on the
// input keeps them (RereadableInput), so that reading can go back to its
// second line, or to its start. A record whose cells pass a few MiB is
// still followed by libcsv to its end, but what libcsv and the reader
// held of its cells is dropped; should it end well within the limit, it
// is parsed once more from its start, keeping everything. So a quote that
// never closes costs Settings::parsedInMemory, not the limit.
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
constexpr std::size_t kCarried = std::size_t{64} << 10;
// The fewest cells a record may have, whatever the limit.
constexpr std::size_t kFewestCells = std::size_t{1} << 16;
// What a cell handed out costs besides its bytes.
constexpr std::size_t kCellCost = sizeof(std::string);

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
      chunkSize_(std::max<std::size_t>(settings.chunkSize, 1)),
      input_(input, settings.temporaryFolder, settings.heldInMemory),
      buffer_(new char[chunkSize_ + kCarried]) {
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

void CsvReader::OnCell(void* cell, std::size_t size, void* data) {
  CsvReader& reader = *static_cast<CsvReader*>(data);
  reader.cells_.emplace_back(static_cast<const char*>(cell), size);
  reader.cellBytes_ += size + kCellCost;
}

void CsvReader::OnRecordEnd(int, void* data) { static_cast<CsvReader*>(data)->recordEnded_ = true; }

// Reads the next chunk behind what is held; the record being read stays
// held from its start until the input keeps it.
bool CsvReader::Fill() {
  if (atEnd_) return false;
  std::size_t carried = 0;
  if (inRecord_ && !recordMarked_) {
    const std::size_t start = static_cast<std::size_t>(recordStart_ - heldOffset_);
    carried = heldEnd_ - start;
    std::memmove(buffer_.get(), buffer_.get() + start, carried);
    heldOffset_ = recordStart_;
  } else {
    heldOffset_ += heldEnd_;
  }
  heldPos_ = heldEnd_ = carried;
  std::size_t got = input_.Read(buffer_.get() + carried, chunkSize_);
  heldEnd_ += got;
  if (got == 0) atEnd_ = true;
  return got > 0;
}

// Reading goes on from `offset`: in what is held, or read again.
bool CsvReader::GoTo(std::uint64_t offset, std::string& error) {
  atEnd_ = false;
  if (offset >= heldOffset_ && offset <= heldOffset_ + heldEnd_) {
    heldPos_ = static_cast<std::size_t>(offset - heldOffset_);
    input_.ForgetMark();
    return true;
  }
  if (!input_.GoBack(offset, error)) {
    heldPos_ = heldEnd_;
    atEnd_ = true;
    return false;
  }
  heldOffset_ = offset;
  heldPos_ = heldEnd_ = 0;
  return true;
}

// A carriage return and the line feed after it are one line break.
void CsvReader::CountBreak(char c) {
  if (c != '\n' || !afterCarriageReturn_) ++line_;
  afterCarriageReturn_ = c == '\r';
}

// Reads past the rest of the current line and its line break; false when
// the input ends first.
bool CsvReader::SkipRestOfLine(std::string* raw) {
  for (;;) {
    if (heldPos_ == heldEnd_ && !Fill()) return false;
    const char* begin = buffer_.get() + heldPos_;
    const char* end = buffer_.get() + heldEnd_;
    const char* found = std::find_if(begin, end, IsBreak);
    if (raw != nullptr && raw->size() < kRawKept) {
      raw->append(begin, std::min(static_cast<std::size_t>(found - begin), kRawKept - raw->size()));
    }
    heldPos_ = static_cast<std::size_t>(found - buffer_.get());
    if (found == end) continue;
    if (found != begin) afterCarriageReturn_ = false;
    CountBreak(*found);
    ++heldPos_;
    return true;
  }
}

void CsvReader::StartRecord() {
  inRecord_ = true;
  recordEnded_ = false;
  recordMarked_ = false;
  recordStart_ = heldOffset_ + heldPos_;
  keepEverything_ = recordStart_ == readAgainFrom_;
  readAgainFrom_ = UINT64_MAX;
  dropped_ = false;
  recordLine_ = line_;
  recordBytes_ = 0;
  pastFirstLine_ = false;
  raw_.clear();
  cells_.clear();
  cellBytes_ = 0;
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

// Lets go of what libcsv and the reader hold of the record's cells, once
// it can be read again from its start. libcsv keeps the last byte, which
// may be the quote it takes back when the cell ends.
void CsvReader::DropCells() {
  csv_parser& parser = *parser_;
  if (parser.entry_pos > 1) {
    parser.entry_buf[0] = parser.entry_buf[parser.entry_pos - 1];
    parser.entry_pos = 1;
  }
  cells_ = CsvRow();
  cellBytes_ = 0;
  dropped_ = true;
}

// The record ended within the limit after its cells were dropped: it is
// parsed again from its start.
void CsvReader::ReadAgain(std::vector<CsvReadProblem>& problems) {
  ResetParser();
  inRecord_ = false;
  line_ = recordLine_;
  afterCarriageReturn_ = false;
  readAgainFrom_ = recordStart_;
  std::string error;
  if (GoTo(recordStart_, error)) return;
  ++row_;
  CsvReadProblem problem;
  problem.row = row_;
  problem.line = recordLine_;
  problem.reason = "a record of " + std::to_string(recordBytes_) +
                   " bytes could not be read again (" + error +
                   "): the rest of the input is not read";
  problem.raw = raw_.substr(0, kRawKept);
  problems.push_back(std::move(problem));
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
  ResetParser();
  inRecord_ = false;
  if (!pastFirstLine_) {
    input_.ForgetMark();
    if (!recordEnded_) SkipRestOfLine();
    problems.push_back(std::move(problem));
    return;
  }
  line_ = recordLine_ + 1;
  afterCarriageReturn_ = secondLineAfterCarriageReturn_;
  std::string error;
  if (!GoTo(secondLine_, error)) {
    problem.reason += ", but " + error + ": the rest of the input is not read";
  }
  problems.push_back(std::move(problem));
}

// Its text as read: to the limit, wherever the limit was seen.
void CsvReader::SkipTooLong(std::vector<CsvReadProblem>& problems) {
  const std::size_t limit = settings_.maxRecordBytes;
  if (raw_.size() > limit) raw_.resize(limit);
  SkipRecord(problems, "a record longer than " + Bytes(limit) + " (--max-line-bytes), skipped",
             false);
}

bool CsvReader::Next(CsvRecord& record, std::vector<CsvReadProblem>& problems) {
  const std::size_t limit = settings_.maxRecordBytes;
  const std::size_t maxCells = std::max(limit / kCellCost, kFewestCells);
  for (;;) {
    if (!inRecord_) {
      for (;;) {
        if (heldPos_ == heldEnd_ && !Fill()) return false;
        char c = buffer_[heldPos_];
        if (!IsBreak(c)) break;
        CountBreak(c);
        ++heldPos_;
      }
      afterCarriageReturn_ = false;
      StartRecord();
    }
    if (heldPos_ == heldEnd_ && !Fill()) {
      // The input ends inside the record.
      if (csv_fini(parser_.get(), OnCell, OnRecordEnd, this) != 0) {
        SkipRecord(problems,
                   "a quoted cell opened on line " + std::to_string(recordLine_) +
                       " is still open at the end of the input",
                   true);
        continue;
      }
      if (dropped_) {
        ReadAgain(problems);
        continue;
      }
      HandOut(record, heldOffset_ + heldEnd_);
      return true;
    }
    const char* begin = buffer_.get() + heldPos_;
    const char* end = buffer_.get() + heldEnd_;
    // Never past the limit, so that what is met first, the limit or an
    // error, does not depend on where the chunks end.
    const std::uint64_t room = std::uint64_t{limit} + 1 - recordBytes_;
    if (static_cast<std::uint64_t>(end - begin) > room) end = begin + room;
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
        // Its text as read, to the byte libcsv stopped at.
        raw_.resize(static_cast<std::size_t>(
            std::min<std::uint64_t>(raw_.size(), recordBytes_ + parsed + 1)));
        SkipRecord(problems, reason, false);
        continue;
      }
      ++row_;
      CsvReadProblem problem;
      problem.row = row_;
      problem.line = recordLine_;
      problem.reason = reason + "; the row is skipped";
      ResetParser();
      inRecord_ = false;
      input_.ForgetMark();
      heldPos_ += size;
      afterCarriageReturn_ = false;
      // Its text as written, to the end of its line.
      if (broken) {
        if (raw_.size() == recordBytes_ + size) raw_.pop_back();
        CountBreak(*found);
      } else {
        SkipRestOfLine(&raw_);
      }
      problem.raw = raw_.substr(0, kRawKept);
      problems.push_back(std::move(problem));
      continue;
    }
    heldPos_ += size;
    recordBytes_ += size;
    if (found != begin) afterCarriageReturn_ = false;
    if (broken) CountBreak(*found);
    if (recordEnded_) {
      if (recordBytes_ - 1 > limit) {
        SkipTooLong(problems);
        continue;
      }
      if (cells_.size() > maxCells) {
        SkipRecord(problems, TooManyCells(maxCells), false);
        continue;
      }
      if (dropped_) {
        ReadAgain(problems);
        continue;
      }
      raw_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(raw_.size(), recordBytes_ - 1)));
      HandOut(record, heldOffset_ + heldPos_ - 1);
      return true;
    }
    if (broken && !pastFirstLine_) {
      // A line break inside a quoted cell: the line after it is where
      // reading resumes should the record turn out unreadable.
      pastFirstLine_ = true;
      secondLine_ = heldOffset_ + heldPos_;
      secondLineAfterCarriageReturn_ = *found == '\r';
    }
    if (!recordMarked_ && (pastFirstLine_ || recordBytes_ > kCarried)) {
      const std::size_t start = static_cast<std::size_t>(recordStart_ - heldOffset_);
      input_.Mark(recordStart_, buffer_.get() + start, heldEnd_ - start);
      recordMarked_ = true;
    }
    if (recordBytes_ > limit || parser_->entry_pos > limit) {
      SkipTooLong(problems);
      continue;
    }
    // Each cell costs more held than read: a record of tiny cells is
    // bounded by their count.
    if (cells_.size() > maxCells) {
      SkipRecord(problems, TooManyCells(maxCells), false);
      continue;
    }
    if (recordMarked_ && !keepEverything_ &&
        parser_->entry_pos + cellBytes_ > settings_.parsedInMemory) {
      DropCells();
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
