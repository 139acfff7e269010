#ifndef KELDA_TOOLS_KELDA_HOST_GROUP_OUTPUT_FILE_H_
#define KELDA_TOOLS_KELDA_HOST_GROUP_OUTPUT_FILE_H_

#include <cstdio>
#include <string>

#include "platform.h"

namespace kelda_tool {

// One output of `kelda group` (the results, the summary, the rejects, the
// errors): "-" for standard output, else a ReplacementFile, so that an
// earlier file of that name is replaced only by a complete one. Not
// copyable; a file neither committed nor discarded is discarded when
// destroyed. Used by one thread at a time.
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // False, with `error` set to the system's reason, when it cannot be
  // created.
  bool Open(const std::string& path, std::string& error);

  std::FILE* stream() const { return toStandardOutput_ ? stdout : file_.stream(); }
  bool toStandardOutput() const { return toStandardOutput_; }
  // How to name it in messages: the path, or "standard output".
  std::string DisplayName() const;

  // Finishes the file: flushed, and for a file, put in place of the earlier
  // one. False with `error` set when that failed; when only the rename
  // failed, `error` names the file that holds the complete results.
  bool Commit(std::string& error);
  // Drops what was written to a file (standard output is only flushed).
  void Discard();

 private:
  ReplacementFile file_;
  std::string path_;
  bool toStandardOutput_ = false;
};

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_HOST_GROUP_OUTPUT_FILE_H_
