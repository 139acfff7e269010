// RFC 4180 records: cells separated by the delimiter, records ended by a line
// feed, a carriage return and line feed, or a lone carriage return. A cell
// that begins with a quote is quoted: it runs to the next quote not doubled,
// and may hold delimiters, line breaks and doubled quotes; after its closing
// quote comes a delimiter or the end of the record. A quote anywhere else
// is an error. Spaces are data. A record of no bytes is a blank line, skipped.
//
// Each record is found in two passes over the bytes held: the first follows
// the grammar to the record's end without copying anything, so that a
// record that never ends costs no more than the bytes held; the second
// splits the finished record into cells.
#include "group_csv_reader.h"

#include <algorithm>
#include <cstring>

namespace kelda_tool {
namespace {

// Held bytes beyond which a skipped record's input is read again, when it
// can be, rather than kept.
constexpr std::size_t kHeldBeforeRewinding = std::size_t{1} << 20;

bool IsBreak(char c) { return c == '\n' || c == '\r'; }

std::string Bytes(std::uint64_t count) {
  if (count >= (std::uint64_t{1} << 20) && count % (std::uint64_t{1} << 20) == 0) {
    return std::to_string(count >> 20) + " MiB";
  }
  return std::to_string(count) + " bytes";
}

}  // namespace

CsvReader::CsvReader(ByteSource& input, const Settings& settings)
    : input_(input), settings_(settings), buffer_(settings.chunkSize, settings.maxRecordBytes) {}

void CsvReader::StartRecord() {
  scan_ = recordStart_;
  state_ = State::CellStart;
  malformed_.clear();
  firstBreak_ = SIZE_MAX;
  breaksInRecord_ = 0;
}

void CsvReader::Compact() {
  if (recordStart_ == 0) return;
  dropped_ += recordStart_;
  std::memmove(buffer_.data(), buffer_.data() + recordStart_, end_ - recordStart_);
  end_ -= recordStart_;
  scan_ -= recordStart_;
  if (firstBreak_ != SIZE_MAX) firstBreak_ -= recordStart_;
  recordStart_ = 0;
}

// Reads behind what is held, a chunk at a time; a record reaches the limit
// before the buffer is full.
bool CsvReader::Fill() {
  if (atEnd_) return false;
  Compact();
  std::size_t room = buffer_.Room(end_);
  std::size_t got = room == 0 ? 0 : input_.Read(buffer_.data() + end_, room);
  if (got == 0) {
    atEnd_ = true;
    return false;
  }
  end_ += got;
  return true;
}

// Follows the grammar from `scan_`; Complete leaves `scan_` on the first
// byte of the record's terminator (or at the end of the input).
CsvReader::Scan CsvReader::FindRecordEnd() {
  const char delimiter = settings_.delimiter;
  const char* data = buffer_.data();
  std::size_t i = scan_;
  while (i < end_) {
    char c = data[i];
    switch (state_) {
      case State::Quoted: {
        const void* quote = std::memchr(data + i, '"', end_ - i);
        std::size_t stop = quote != nullptr
                               ? static_cast<std::size_t>(static_cast<const char*>(quote) - data)
                               : end_;
        for (const char* at = data + i;
             (at = static_cast<const char*>(
                  std::memchr(at, '\n', static_cast<std::size_t>(data + stop - at)))) != nullptr;
             ++at) {
          ++breaksInRecord_;
          if (firstBreak_ == SIZE_MAX) firstBreak_ = static_cast<std::size_t>(at - data) + 1;
        }
        i = stop;
        if (quote == nullptr) continue;
        state_ = State::QuoteInQuoted;
        ++i;
        continue;
      }
      case State::QuoteInQuoted:
        if (c == '"') {
          state_ = State::Quoted;
          ++i;
          continue;
        }
        if (c != delimiter && !IsBreak(c) && malformed_.empty()) {
          malformed_ = "text after the closing quote of a quoted cell";
        }
        state_ = c == delimiter ? State::CellStart : State::Unquoted;
        break;
      case State::CellStart:
        if (c == '"') {
          state_ = State::Quoted;
          ++i;
          continue;
        }
        if (c != delimiter) state_ = State::Unquoted;
        break;
      case State::Unquoted:
        if (c == '"' && malformed_.empty()) {
          malformed_ = "a quote inside a cell that does not begin with one";
        }
        if (c == delimiter) state_ = State::CellStart;
        break;
    }
    if (IsBreak(c)) {
      // A carriage return at the end of what is held may be half of CR LF.
      if (c == '\r' && i + 1 == end_ && !atEnd_) {
        scan_ = i;
        return Scan::NeedMore;
      }
      scan_ = i;
      return Scan::Complete;
    }
    ++i;
  }
  scan_ = i;
  return Scan::NeedMore;
}

bool CsvReader::SplitCells(std::size_t begin, std::size_t end, CsvRow& cells,
                           std::string& error) const {
  const char delimiter = settings_.delimiter;
  const char* data = buffer_.data();
  cells.clear();
  std::size_t i = begin;
  for (;;) {
    std::string cell;
    if (i < end && data[i] == '"') {
      ++i;
      for (;;) {
        const void* quote = std::memchr(data + i, '"', end - i);
        if (quote == nullptr) {
          error = "a quoted cell is not closed";
          return false;
        }
        std::size_t at = static_cast<std::size_t>(static_cast<const char*>(quote) - data);
        cell.append(data + i, at - i);
        i = at + 1;
        if (i < end && data[i] == '"') {
          cell += '"';
          ++i;
          continue;
        }
        break;
      }
    } else {
      const void* stop = std::memchr(data + i, delimiter, end - i);
      std::size_t at =
          stop != nullptr ? static_cast<std::size_t>(static_cast<const char*>(stop) - data) : end;
      cell.assign(data + i, at - i);
      i = at;
    }
    cells.push_back(std::move(cell));
    if (i >= end) return true;
    ++i;  // the delimiter
    if (i == end) {
      cells.emplace_back();
      return true;
    }
  }
}

// Skips a record that cannot be read, from the line after the one it began
// on, reading past that line's end when it is not held.
void CsvReader::SkipToLineAfterStart(std::vector<CsvReadProblem>& problems,
                                     const std::string& reason, bool unfinished) {
  ++row_;
  CsvReadProblem problem;
  problem.row = row_;
  problem.line = line_;
  problem.reason = reason + "; reading resumes at line " + std::to_string(line_ + 1);
  problem.unfinished = unfinished;
  problem.raw.assign(buffer_.data() + recordStart_,
                     std::min(end_ - recordStart_, std::size_t{kRawKept}));
  problems.push_back(std::move(problem));
  if (firstBreak_ == SIZE_MAX) {
    // Look for the line's end past what is held.
    const void* found = std::memchr(buffer_.data() + scan_, '\n', end_ - scan_);
    while (found == nullptr) {
      dropped_ += end_;
      recordStart_ = scan_ = end_ = 0;
      firstBreak_ = SIZE_MAX;
      if (!Fill()) break;
      found = std::memchr(buffer_.data(), '\n', end_);
    }
    firstBreak_ =
        found != nullptr
            ? static_cast<std::size_t>(static_cast<const char*>(found) - buffer_.data()) + 1
            : end_;
  }
  ++line_;
  // Much held, from a file that can go back: read again from the line
  // instead, and give back the storage the record filled.
  if (end_ - firstBreak_ > kHeldBeforeRewinding && input_.Rewind(dropped_ + firstBreak_)) {
    dropped_ += firstBreak_;
    recordStart_ = end_ = 0;
    atEnd_ = false;
    buffer_.Release();
    StartRecord();
    return;
  }
  recordStart_ = firstBreak_;
  StartRecord();
}

bool CsvReader::Next(CsvRecord& record, std::vector<CsvReadProblem>& problems) {
  for (;;) {
    if (FindRecordEnd() == Scan::NeedMore) {
      // One byte more may be the carriage return before the line feed.
      if (end_ - recordStart_ > settings_.maxRecordBytes &&
          end_ - recordStart_ - settings_.maxRecordBytes > 1) {
        SkipToLineAfterStart(problems, "a record longer than " + Bytes(settings_.maxRecordBytes) +
                                           " (--max-line-bytes), skipped");
        continue;
      }
      if (Fill()) continue;
      if (scan_ < end_) continue;  // a carriage return held back: its record ends there
      if (recordStart_ == end_) return false;
      if (state_ == State::Quoted) {
        SkipToLineAfterStart(problems,
                             "a quoted cell opened on line " + std::to_string(line_) +
                                 " is still open at the end of the input",
                             true);
        continue;
      }
      scan_ = end_;
    }
    std::size_t recordEnd = scan_;
    std::size_t next = recordEnd;
    if (next < end_) {
      next += (buffer_.data()[next] == '\r' && next + 1 < end_ && buffer_.data()[next + 1] == '\n')
                  ? 2u
                  : 1u;
      if (firstBreak_ == SIZE_MAX) firstBreak_ = next;
    }
    if (recordEnd - recordStart_ > settings_.maxRecordBytes) {
      SkipToLineAfterStart(problems, "a record longer than " + Bytes(settings_.maxRecordBytes) +
                                         " (--max-line-bytes), skipped");
      continue;
    }
    std::uint64_t line = line_;
    line_ += breaksInRecord_ + (next > recordEnd ? 1 : 0);
    std::size_t begin = recordStart_;
    recordStart_ = next;
    if (recordEnd == begin) {  // a blank line
      StartRecord();
      continue;
    }
    ++row_;
    lastBegin_ = begin;
    lastEnd_ = recordEnd;
    std::string error = malformed_;
    if (error.empty() && SplitCells(begin, recordEnd, record.cells, error)) {
      record.row = row_;
      record.line = line;
      StartRecord();
      return true;
    }
    CsvReadProblem problem;
    problem.row = row_;
    problem.line = line;
    problem.reason = error + "; the row is skipped";
    problem.raw = RawText();
    problems.push_back(std::move(problem));
    StartRecord();
  }
}

std::string CsvReader::RawText() const {
  return std::string(buffer_.data() + lastBegin_,
                     std::min(lastEnd_ - lastBegin_, std::size_t{kRawKept}));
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
