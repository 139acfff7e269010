#include "group_output_file.h"

#include <cerrno>
#include <cstring>

#include "platform_files.h"

namespace kelda_tool {

OutputFile::~OutputFile() { Discard(); }

bool OutputFile::Open(const std::string& path, std::string& error) {
  path_ = path;
  if (path == "-") {
    stream_ = stdout;
    return true;
  }
  if (!IsReplaceablePath(path)) {
    stream_ = std::fopen(path.c_str(), "wb");
    if (stream_ == nullptr) error = std::strerror(errno);
    return stream_ != nullptr;
  }
  stream_ = CreateFileBeside(path, temporaryPath_, error);
  if (stream_ == nullptr) return false;
  RemoveOnInterrupt(temporaryPath_);
  return true;
}

std::string OutputFile::DisplayName() const {
  return path_ == "-" ? std::string("standard output") : path_;
}

bool OutputFile::Commit(std::string& error) {
  if (stream_ == nullptr || finished_) return true;
  finished_ = true;
  std::FILE* stream = stream_;
  stream_ = nullptr;
  if (stream == stdout) {
    if (std::fflush(stream) == 0 && std::ferror(stream) == 0) return true;
    error = std::strerror(errno);
    return false;
  }
  if (temporaryPath_.empty()) {
    const bool flushed = std::fflush(stream) == 0 && std::ferror(stream) == 0;
    if (!flushed) error = std::strerror(errno);
    return std::fclose(stream) == 0 && flushed;
  }
  std::string reason;
  if (!FlushAndClose(stream, reason)) {
    ForgetOnInterrupt(temporaryPath_);
    RemoveFileQuietly(temporaryPath_);
    error = reason;
    return false;
  }
  if (!RenameOver(temporaryPath_, path_, reason)) {
    // The results are complete in the temporary file: keep it for the user.
    ForgetOnInterrupt(temporaryPath_);
    error = "cannot replace " + path_ + " (" + reason + "); the results are in " + temporaryPath_;
    return false;
  }
  ForgetOnInterrupt(temporaryPath_);
  return true;
}

void OutputFile::Discard() {
  if (stream_ == nullptr || finished_) return;
  finished_ = true;
  if (stream_ == stdout) {
    std::fflush(stream_);
  } else {
    std::fclose(stream_);
  }
  stream_ = nullptr;
  if (!temporaryPath_.empty()) {
    RemoveFileQuietly(temporaryPath_);
    ForgetOnInterrupt(temporaryPath_);
  }
}

}  // namespace kelda_tool
