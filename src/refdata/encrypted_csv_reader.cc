// CSV as the reference files write it, deciphered a chunk at a time:
//  - rows end with a line feed; a carriage return is an ordinary byte;
//  - the quote character toggles "in quotes" wherever it occurs and is never
//    kept, so a doubled quote adds nothing (there is no escaped quote);
//  - in quotes, separators and line feeds are field bytes, so a quoted line
//    feed joins two lines into one row;
//  - the in-quotes state starts off at every row and carries across chunks;
//  - at the end of the data an unfinished row is returned only when its last
//    field is non-empty; otherwise it is dropped whole and 0 is returned.
// A chunk shorter than kChunkSize means that the data is exhausted.
#include "refdata/encrypted_csv_reader.h"

#include <cstring>

#include "refdata/shared_file_open.h"

namespace kelda {

EncryptedCsvReader::~EncryptedCsvReader() {
  if (stream_ != nullptr) std::fclose(stream_);
}

bool EncryptedCsvReader::Open(const std::string& path, const std::string& key,
                              const CsvOptions& options) {
  if (stream_ != nullptr) {
    std::fclose(stream_);
    stream_ = nullptr;
  }
  options_ = options;
  position_ = 0;
  count_ = 0;
  lineFeeds_ = 0;
  rowLine_ = 0;
  // An empty key cannot key the cipher; such a reader reads nothing.
  if (!cipher_.SetKey(reinterpret_cast<const uint8_t*>(key.data()), key.size())) return false;
  stream_ = OpenSharedForReading(path);
  if (stream_ == nullptr || !CanRead()) return false;

  if (options_.skipHeader) {
    // Only the first chunk is searched, and quotes are not considered.
    Refill();
    const void* lineFeed = std::memchr(chunk_, '\n', static_cast<size_t>(count_));
    if (lineFeed != nullptr) {
      position_ = static_cast<int32_t>(static_cast<const char*>(lineFeed) - chunk_) + 1;
      lineFeeds_ = 1;
    } else {
      position_ = count_;
    }
  }
  return true;
}

bool EncryptedCsvReader::CanRead() const {
  return stream_ != nullptr && std::feof(stream_) == 0 && std::ferror(stream_) == 0;
}

void EncryptedCsvReader::Refill() {
  position_ = 0;
  count_ = static_cast<int32_t>(std::fread(chunk_, 1, kChunkSize, stream_));
  if (count_ > 0) {
    auto* bytes = reinterpret_cast<uint8_t*>(chunk_);
    cipher_.DecryptBuffer(bytes, bytes, static_cast<size_t>(count_));
  }
}

std::string* EncryptedCsvReader::NewField() {
  // Field strings are kept between rows so that their storage is reused.
  if (fieldsUsed_ < fields_.size()) {
    fields_[fieldsUsed_].clear();
  } else {
    fields_.emplace_back();
  }
  return &fields_[fieldsUsed_++];
}

int32_t EncryptedCsvReader::ReadRow() {
  fieldsUsed_ = 0;
  std::string* field = NewField();
  bool inQuotes = false;
  rowLine_ = lineFeeds_ + 1;
  rowEndedByLineFeed_ = false;
  const char quote = options_.quote;
  const char separator = options_.separator;

  for (;;) {
    if (position_ >= count_) {
      if (!CanRead()) break;
      Refill();
    }
    const char* end = chunk_ + count_;
    const char* next = chunk_ + position_;
    while (next < end) {
      // Copy the run of ordinary bytes in one go.
      const char* run = next;
      if (inQuotes) {
        while (run < end && *run != quote && *run != '\n') ++run;
      } else {
        while (run < end && *run != quote && *run != separator && *run != '\n') ++run;
      }
      if (run != next) field->append(next, static_cast<size_t>(run - next));
      if (run == end) break;
      const char c = *run;
      next = run + 1;
      if (c == quote) {
        inQuotes = !inQuotes;
      } else if (inQuotes) {
        ++lineFeeds_;
        field->push_back(c);
      } else if (c == separator) {
        field = NewField();
      } else {
        ++lineFeeds_;
        position_ = static_cast<int32_t>(next - chunk_);
        fields_.resize(fieldsUsed_);
        rowEndedByLineFeed_ = true;
        return static_cast<int32_t>(fieldsUsed_);
      }
    }
    position_ = count_;
    if (count_ != kChunkSize) break;
  }

  if (field->empty()) {
    fieldsUsed_ = 0;
    fields_.clear();
    return 0;
  }
  fields_.resize(fieldsUsed_);
  return static_cast<int32_t>(fieldsUsed_);
}

}  // namespace kelda
