// CSV as the reference files write it:
//  - rows end with a line feed; a carriage return is an ordinary byte;
//  - the quote character toggles "in quotes" wherever it occurs and is never
//    kept, so a doubled quote adds nothing (there is no escaped quote);
//  - in quotes, separators and line feeds are cell bytes, so a quoted line
//    feed joins two lines into one row;
//  - the in-quotes state starts off at every row;
//  - at the end of the text an unfinished row is returned only when its last
//    cell is non-empty; otherwise it is dropped whole and 0 is returned.
// The file is enciphered in 8-byte blocks; a partial last block deciphers
// to noise (as if its missing bytes were zero), which ends the text.
#include "refdata/deciphered_csv.h"

#include <cstdio>
#include <cstring>

#include "refdata/shared_file_open.h"

namespace kelda {
namespace {

constexpr size_t kReadStep = size_t{1} << 16;
// Deciphered just ahead of the rows read, so the text is split while it is
// still in cache.
constexpr size_t kDecipherStep = size_t{1} << 14;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// The whole of `file`, with room for a partial block's missing bytes after
// it (zeroed); `size` receives the bytes read. Reading ends at the end of
// the file or at an error.
std::unique_ptr<char[]> ReadWhole(std::FILE* file, size_t& size) {
  size_t capacity = kReadStep;
  if (std::fseek(file, 0, SEEK_END) == 0) {
    const long end = std::ftell(file);
    if (end > 0) capacity = static_cast<size_t>(end) + 1;  // +1: the end is seen at once
    std::fseek(file, 0, SEEK_SET);
  }
  std::unique_ptr<char[]> text(new char[capacity + 8]);
  size = 0;
  for (;;) {
    if (size == capacity) {
      const size_t larger = capacity * 2;
      std::unique_ptr<char[]> grown(new char[larger + 8]);
      std::memcpy(grown.get(), text.get(), size);
      text = std::move(grown);
      capacity = larger;
    }
    const size_t read = std::fread(text.get() + size, 1, capacity - size, file);
    size += read;
    if (read == 0 || std::feof(file) != 0 || std::ferror(file) != 0) break;
  }
  std::memset(text.get() + size, 0, 8);
  return text;
}

}  // namespace

bool DecipheredCsv::Open(const std::string& path, const std::string& key,
                         const CsvOptions& options) {
  text_.reset();
  size_ = 0;
  deciphered_ = 0;
  position_ = 0;
  cells_.clear();
  options_ = options;
  lineFeeds_ = 0;
  rowLine_ = 0;
  rowEndedByLineFeed_ = false;
  // An empty key cannot key the cipher; such a file reads nothing.
  if (!cipher_.SetKey(reinterpret_cast<const uint8_t*>(key.data()), key.size())) return false;
  const std::unique_ptr<std::FILE, FileCloser> file(OpenSharedForReading(path));
  if (file == nullptr) return false;
  text_ = ReadWhole(file.get(), size_);

  if (options_.skipHeader) {
    // Quotes are not considered.
    const size_t searched = size_ < kHeaderSearchBytes ? size_ : kHeaderSearchBytes;
    while (deciphered_ < searched) DecipherMore();
    const void* lineFeed = std::memchr(text_.get(), '\n', searched);
    if (lineFeed != nullptr) {
      position_ = static_cast<size_t>(static_cast<const char*>(lineFeed) - text_.get()) + 1;
      lineFeeds_ = 1;
    } else {
      position_ = searched;
    }
  }
  return true;
}

void DecipheredCsv::DecipherMore() {
  const size_t step = size_ - deciphered_ < kDecipherStep ? size_ - deciphered_ : kDecipherStep;
  // Steps are whole blocks but for the last; a partial last block is
  // deciphered with the zero bytes after the text.
  auto* bytes = reinterpret_cast<uint8_t*>(text_.get() + deciphered_);
  cipher_.DecryptBuffer(bytes, bytes, step);
  deciphered_ += step;
}

int32_t DecipheredCsv::ReadRow() {
  cellCount_ = 0;
  rowLine_ = lineFeeds_ + 1;
  rowEndedByLineFeed_ = false;
  const char quote = options_.quote;
  const char separator = options_.separator;
  char* end = text_.get() + deciphered_;
  char* next = text_.get() + position_;
  // The cell being read is [cell, out); `out` falls behind `next` once a
  // quote has been dropped, and the bytes read are moved up to it.
  char* cell = next;
  char* out = next;
  bool inQuotes = false;
  for (;;) {
    if (next == end) {
      if (deciphered_ == size_) break;
      DecipherMore();
      end = text_.get() + deciphered_;
    }
    char* run = next;
    if (inQuotes) {
      while (run < end && *run != quote && *run != '\n') ++run;
    } else {
      while (run < end && *run != quote && *run != separator && *run != '\n') ++run;
    }
    if (out != next) std::memmove(out, next, static_cast<size_t>(run - next));
    out += run - next;
    next = run;
    if (run == end) continue;
    const char c = *run;
    next = run + 1;
    if (c == quote) {
      inQuotes = !inQuotes;
    } else if (inQuotes) {
      ++lineFeeds_;
      *out++ = c;
    } else if (c == separator) {
      AddCell(cell, out);
      cell = next;
      out = next;
    } else {
      ++lineFeeds_;
      AddCell(cell, out);
      position_ = static_cast<size_t>(next - text_.get());
      rowEndedByLineFeed_ = true;
      return EndRow();
    }
  }
  position_ = size_;
  if (out == cell)
    cellCount_ = 0;
  else
    AddCell(cell, out);
  return EndRow();
}

}  // namespace kelda
