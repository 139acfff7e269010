/*
 * Writes one output either to standard output or through a ReplacementFile, chosen by the path
 * given to Open. Commit or Discard then ends it according to that choice.
 */
#include "group_output_file.h"

#include <cerrno>
#include <cstring>

namespace kelda_tool {

bool OutputFile::Open(const std::string& path, std::string& error) {
  path_ = path;
  if (path == "-") {
    toStandardOutput_ = true;
    return true;
  }
  int code = 0;
  if (file_.Open(path, code)) return true;
  error = std::strerror(code);
  return false;
}

std::string OutputFile::DisplayName() const {
  return toStandardOutput_ ? std::string("standard output") : path_;
}

bool OutputFile::Commit(std::string& error) {
  if (toStandardOutput_) {
    // Results may still sit in the buffer; ferror also catches a write that failed earlier.
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return true;
    error = std::strerror(errno);
    return false;
  }
  // Without a stream there is nothing to finish, which counts as success.
  if (file_.stream() == nullptr) return true;
  int code = 0;
  if (file_.Commit(code)) return true;
  error = std::strerror(code);
  if (!file_.temporaryPath().empty()) {
    error = "cannot replace " + path_ + " (" + error + "); the complete results are in " +
            file_.temporaryPath();
  }
  return false;
}

void OutputFile::Discard() {
  if (toStandardOutput_) {
    std::fflush(stdout);
    return;
  }
  file_.Discard();
}

}  // namespace kelda_tool
