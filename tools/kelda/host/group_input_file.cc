#include "group_input_file.h"

#include <cerrno>
#include <cstring>

#include "platform.h"

namespace kelda_tool {

InputFile::~InputFile() {
  if (owned_ && file_ != nullptr) std::fclose(file_);
}

bool InputFile::Open(const std::string& path, std::string& error) {
  if (path == "-") {
    file_ = stdin;
    owned_ = false;
    name_ = "<stdin>";
    return true;
  }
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
  return true;
}

std::size_t InputFile::Read(char* data, std::size_t size) {
  if (file_ == nullptr) return 0;
  std::size_t got = std::fread(data, 1, size, file_);
  bytesRead_ += got;
  return got;
}

bool InputFile::failed() const { return file_ != nullptr && std::ferror(file_) != 0; }

std::int64_t InputFile::KnownSize(const std::string& path) {
  if (path == "-") return -1;
  const PathStatus status = StatPath(path);
  return status.kind == PathKind::kRegular ? status.size : -1;
}

LineReader::LineReader(InputFile& input, std::size_t chunkSize)
    : input_(input), chunk_(chunkSize > 0 ? chunkSize : 1) {}

// Moves the unread tail to the front and reads behind it; the chunk doubles
// only for a line longer than itself.
bool LineReader::Fill() {
  if (atEnd_) return false;
  if (begin_ > 0) {
    std::memmove(chunk_.data(), chunk_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (end_ == chunk_.size()) chunk_.resize(chunk_.size() * 2);
  std::size_t got = input_.Read(chunk_.data() + end_, chunk_.size() - end_);
  if (got == 0) {
    atEnd_ = true;
    return false;
  }
  end_ += got;
  return true;
}

bool LineReader::Next(std::string& line) {
  std::size_t scanned = begin_;
  for (;;) {
    const void* found = std::memchr(chunk_.data() + scanned, '\n', end_ - scanned);
    if (found != nullptr) {
      std::size_t stop = static_cast<std::size_t>(static_cast<const char*>(found) - chunk_.data());
      std::size_t length = stop - begin_;
      if (length > 0 && chunk_[stop - 1] == '\r') --length;
      line.assign(chunk_.data() + begin_, length);
      begin_ = stop + 1;
      ++lineNumber_;
      return true;
    }
    std::size_t unread = end_ - begin_;
    if (!Fill()) {
      if (end_ == begin_) return false;
      std::size_t length = end_ - begin_;
      if (chunk_[end_ - 1] == '\r') --length;
      line.assign(chunk_.data() + begin_, length);
      begin_ = end_;
      ++lineNumber_;
      return true;
    }
    scanned = begin_ + unread;
  }
}

}  // namespace kelda_tool
