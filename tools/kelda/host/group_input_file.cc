// Layers of an input, bottom up: the raw bytes of the file; gzip
// decompression when they begin with the gzip signature 1F 8B (members one
// after another are read as one stream, as gzip itself does); then the text,
// whose first bytes are checked once for a byte-order mark.
#include "group_input_file.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform.h"

namespace kelda_tool {
namespace {

constexpr std::size_t kCompressedChunk = std::size_t{64} * 1024;

struct ByteOrderMark {
  const char* bytes;
  std::size_t size;
  const char* encoding;    // as iconv names it
  const char* powerShell;  // as Get-Content -Encoding names it
};

// Longest first: the UTF-32LE mark begins with the UTF-16LE one.
constexpr ByteOrderMark kForeignMarks[] = {
    {"\xFF\xFE\x00\x00", 4, "UTF-32LE", "UTF32"},
    {"\x00\x00\xFE\xFF", 4, "UTF-32BE", "BigEndianUTF32"},
    {"\xFF\xFE", 2, "UTF-16LE", "Unicode"},
    {"\xFE\xFF", 2, "UTF-16BE", "BigEndianUnicode"},
};

std::string ConvertedName(const std::string& path) {
  std::string stem = path;
  std::string extension;
  std::size_t dot = path.rfind('.');
  std::size_t slash = path.find_last_of("/\\");
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    stem = path.substr(0, dot);
    extension = path.substr(dot);
  }
  return stem + "-utf8" + extension;
}

// How to convert a file that begins with `mark` (`source`, as the user named
// it) to UTF-8.
std::string ForeignEncodingMessage(const ByteOrderMark& mark, const std::string& source) {
  const std::string converted = ConvertedName(source);
  return std::string("the text is ") + mark.encoding +
         " (it begins with a byte-order mark); kelda reads UTF-8. Convert it with\n"
         "  iconv -f " +
         mark.encoding + " -t UTF-8 " + source + " > " + converted +
         "\nor, in Windows PowerShell,\n  Get-Content " + source + " -Encoding " + mark.powerShell +
         " | Set-Content " + converted + " -Encoding UTF8";
}

}  // namespace

class InputFile::Inflater {
 public:
  Inflater() { ok_ = inflateInit2(&stream_, 15 + 32) == Z_OK; }
  ~Inflater() { inflateEnd(&stream_); }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  std::size_t Read(InputFile& file, char* data, std::size_t size) {
    if (!ok_ || finished_) return 0;
    stream_.next_out = reinterpret_cast<Bytef*>(data);
    stream_.avail_out = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
    while (stream_.avail_out > 0) {
      if (stream_.avail_in == 0) {
        std::size_t got = file.ReadRaw(input_, sizeof input_);
        if (got == 0) {
          if (!betweenMembers_) Fail("the compressed data end early");
          finished_ = true;
          break;
        }
        stream_.next_in = reinterpret_cast<Bytef*>(input_);
        stream_.avail_in = static_cast<uInt>(got);
      }
      betweenMembers_ = false;
      int status = inflate(&stream_, Z_NO_FLUSH);
      if (status == Z_STREAM_END) {
        betweenMembers_ = true;
        if (inflateReset(&stream_) != Z_OK) {
          Fail("cannot continue after a gzip member");
          break;
        }
      } else if (status != Z_OK && status != Z_BUF_ERROR) {
        Fail(stream_.msg != nullptr ? stream_.msg : "corrupt data");
        break;
      }
    }
    return size - stream_.avail_out;
  }

  bool failed() const { return !ok_; }
  const std::string& failure() const { return failure_; }

 private:
  void Fail(const std::string& why) {
    ok_ = false;
    failure_ = "corrupt gzip data: " + why;
  }

  z_stream stream_{};
  char input_[kCompressedChunk];
  bool ok_ = false;
  bool finished_ = false;
  bool betweenMembers_ = false;
  std::string failure_;
};

std::size_t TextSource::Read(char* data, std::size_t size) {
  std::size_t given = std::min(size, text_.size() - at_);
  std::memcpy(data, text_.data() + at_, given);
  at_ += given;
  return given;
}

bool TextSource::Rewind(std::uint64_t offset) {
  if (offset > text_.size()) return false;
  at_ = static_cast<std::size_t>(offset);
  return true;
}

InputFile::InputFile() = default;

InputFile::~InputFile() {
  if (owned_ && file_ != nullptr) std::fclose(file_);
}

bool InputFile::Open(const std::string& path, std::string& error) {
  if (path == "-") {
    file_ = stdin;
    owned_ = false;
    name_ = "<stdin>";
  } else {
    name_ = path;
    if (StatPath(path).kind == PathKind::kDirectory) {
      error = std::strerror(EISDIR);
      return false;
    }
    file_ = OpenFile(path, "rb");
    if (file_ == nullptr) {
      error = std::strerror(errno);
      return false;
    }
    owned_ = true;
  }
  return OpenStream(path, error);
}

// The layers over the file just opened (or opened again).
bool InputFile::OpenStream(const std::string& path, std::string& error) {
  (void)path;
  char signature[2];
  std::size_t got = ReadRaw(signature, sizeof signature);
  rawPeeked_.assign(signature, got);
  inflater_.reset();
  if (got == 2 && signature[0] == '\x1F' && signature[1] == '\x8B') {
    inflater_ = std::make_unique<Inflater>();
  }
  return CheckEncoding(error);
}

bool InputFile::Rewind(std::uint64_t offset) {
  if (!owned_ || file_ == nullptr || StatPath(name_).kind != PathKind::kRegular) return false;
  peeked_.clear();
  peekedFrom_ = 0;
  rawPeeked_.clear();
  std::string error;
  if (inflater_) {
    // No seeking in compressed data: decompress again up to the offset.
    std::fclose(file_);
    file_ = OpenFile(name_, "rb");
    if (file_ == nullptr || !OpenStream(name_, error)) return false;
    // Read, not ReadDecoded: the start was looked at (and a byte-order mark
    // dropped) when the stream was opened again.
    std::uint64_t skip = offset;
    char scratch[64 * 1024];
    while (skip > 0) {
      std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(skip, sizeof scratch));
      std::size_t got = Read(scratch, want);
      if (got == 0) return false;
      skip -= got;
    }
    return true;
  }
  return SeekTo(file_, offset + markSkipped_);
}

bool InputFile::CheckEncoding(std::string& error) {
  std::string start = Peek(4);
  for (const ByteOrderMark& mark : kForeignMarks) {
    if (start.compare(0, mark.size, mark.bytes, mark.size) != 0) continue;
    error = ForeignEncodingMessage(mark, name_ == "<stdin>" ? "input.csv" : name_);
    return false;
  }
  markSkipped_ = 0;
  if (start.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    peekedFrom_ += 3;
    markSkipped_ = 3;
  }
  return true;
}

std::size_t InputFile::ReadRaw(char* data, std::size_t size) {
  std::size_t given = 0;
  if (!rawPeeked_.empty()) {
    given = std::min(size, rawPeeked_.size());
    std::memcpy(data, rawPeeked_.data(), given);
    rawPeeked_.erase(0, given);
    if (given == size) return given;
  }
  if (file_ == nullptr) return given;
  std::size_t got = std::fread(data + given, 1, size - given, file_);
  bytesRead_ += got;
  return given + got;
}

std::size_t InputFile::ReadDecoded(char* data, std::size_t size) {
  return inflater_ ? inflater_->Read(*this, data, size) : ReadRaw(data, size);
}

std::size_t InputFile::Read(char* data, std::size_t size) {
  if (peekedFrom_ < peeked_.size()) {
    std::size_t given = std::min(size, peeked_.size() - peekedFrom_);
    std::memcpy(data, peeked_.data() + peekedFrom_, given);
    peekedFrom_ += given;
    if (peekedFrom_ == peeked_.size()) {
      peeked_.clear();
      peekedFrom_ = 0;
    }
    return given;
  }
  return ReadDecoded(data, size);
}

std::string InputFile::Peek(std::size_t size) {
  while (peeked_.size() - peekedFrom_ < size) {
    char buffer[4096];
    std::size_t want = std::min(sizeof buffer, size - (peeked_.size() - peekedFrom_));
    std::size_t got = ReadDecoded(buffer, want);
    if (got == 0) break;
    peeked_.append(buffer, got);
  }
  return peeked_.substr(peekedFrom_, size);
}

std::string InputFile::PeekLines(std::size_t lines, std::size_t maxBytes) {
  std::size_t seen = 0;
  bool blank = true;
  std::size_t at = peekedFrom_;
  for (;;) {
    for (; at < peeked_.size(); ++at) {
      char c = peeked_[at];
      if (c == '\n') {
        if (!blank && ++seen == lines) return peeked_.substr(peekedFrom_, at + 1 - peekedFrom_);
        blank = true;
      } else if (c != ' ' && c != '\t' && c != '\r') {
        blank = false;
      }
    }
    if (peeked_.size() - peekedFrom_ >= maxBytes) break;
    // One byte at a time: the stream's own buffer takes what a pipe holds,
    // and no read waits for more than one byte.
    char c;
    if (ReadDecoded(&c, 1) == 0) break;
    peeked_ += c;
  }
  return peeked_.substr(peekedFrom_, maxBytes);
}

bool InputFile::failed() const {
  if (inflater_ && inflater_->failed()) return true;
  return file_ != nullptr && std::ferror(file_) != 0;
}

std::string InputFile::failure() const {
  if (inflater_ && inflater_->failed()) return inflater_->failure();
  return "read error";
}

std::int64_t InputFile::KnownSize(const std::string& path) {
  if (path == "-") return -1;
  const PathStatus status = StatPath(path);
  return status.kind == PathKind::kRegular ? status.size : -1;
}

LineReader::LineReader(InputFile& input, std::size_t chunkSize, std::size_t maxLineBytes)
    : input_(input),
      maxLineBytes_(maxLineBytes > 0 ? maxLineBytes : 1),
      chunk_(chunkSize, maxLineBytes_) {}

// Moves the unread tail to the front and reads behind it, a chunk at a
// time; a line reaches the limit before the buffer is full.
bool LineReader::Fill() {
  if (atEnd_) return false;
  if (begin_ > 0) {
    std::memmove(chunk_.data(), chunk_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  std::size_t room = chunk_.Room(end_);
  std::size_t got = room == 0 ? 0 : input_.Read(chunk_.data() + end_, room);
  if (got == 0) {
    atEnd_ = true;
    return false;
  }
  end_ += got;
  return true;
}

// Keeps the beginning of an overlong line and reads past the rest, one
// chunk at a time, to the next line feed.
void LineReader::SkipRestOfLine(std::string& line) {
  line.assign(chunk_.data() + begin_, std::min(end_ - begin_, kKeptOfLongLine));
  tooLong_ = true;
  lineBytes_ = end_ - begin_;
  begin_ = end_;
  // Nothing held is needed: the storage the line filled is given back.
  chunk_.Release();
  for (;;) {
    if (begin_ == end_) {
      begin_ = end_ = 0;
      std::size_t got = input_.Read(chunk_.data(), chunk_.Room(0));
      if (got == 0) {
        atEnd_ = true;
        break;
      }
      end_ = got;
    }
    const void* found = std::memchr(chunk_.data() + begin_, '\n', end_ - begin_);
    std::size_t stop =
        found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - chunk_.data())
                         : end_;
    if (line.size() < kKeptOfLongLine) {
      line.append(chunk_.data() + begin_, std::min(stop - begin_, kKeptOfLongLine - line.size()));
    }
    lineBytes_ += stop - begin_;
    if (found != nullptr) {
      begin_ = stop + 1;
      break;
    }
    begin_ = end_;
  }
  ++lineNumber_;
}

bool LineReader::Next(std::string& line) {
  tooLong_ = false;
  std::size_t scanned = begin_;
  for (;;) {
    const void* found = std::memchr(chunk_.data() + scanned, '\n', end_ - scanned);
    if (found != nullptr) {
      std::size_t stop = static_cast<std::size_t>(static_cast<const char*>(found) - chunk_.data());
      std::size_t length = stop - begin_;
      if (length > 0 && chunk_.data()[stop - 1] == '\r') --length;
      if (length > maxLineBytes_) {
        line.assign(chunk_.data() + begin_, std::min(length, kKeptOfLongLine));
        tooLong_ = true;
        lineBytes_ = length;
        begin_ = stop + 1;
        ++lineNumber_;
        return true;
      }
      line.assign(chunk_.data() + begin_, length);
      begin_ = stop + 1;
      lineBytes_ = length;
      ++lineNumber_;
      return true;
    }
    std::size_t unread = end_ - begin_;
    // One byte more may be the carriage return before the line feed.
    if (unread > maxLineBytes_ && unread - maxLineBytes_ > 1) {
      SkipRestOfLine(line);
      return true;
    }
    if (!Fill()) {
      if (end_ == begin_) return false;
      std::size_t length = end_ - begin_;
      if (chunk_.data()[end_ - 1] == '\r') --length;
      if (length > maxLineBytes_) {
        line.assign(chunk_.data() + begin_, std::min(length, kKeptOfLongLine));
        tooLong_ = true;
      } else {
        line.assign(chunk_.data() + begin_, length);
      }
      lineBytes_ = length;
      begin_ = end_;
      ++lineNumber_;
      return true;
    }
    scanned = begin_ + unread;
  }
}

}  // namespace kelda_tool
