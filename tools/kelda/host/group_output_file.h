#ifndef KELDA_TOOLS_KELDA_HOST_GROUP_OUTPUT_FILE_H_
#define KELDA_TOOLS_KELDA_HOST_GROUP_OUTPUT_FILE_H_

#include <cstdio>
#include <string>

namespace kelda_tool {

// One output of `kelda group` (the results, the summary, the rejects, the
// errors), written so that an earlier file of that name is never lost:
//   - "-": standard output, written directly;
//   - a regular file, or a path that does not exist yet: a temporary file in
//     the same folder, renamed over the path by Commit, keeping the old
//     file's permissions; until then the old file is untouched, and an
//     interrupted run removes the temporary file;
//   - anything else (a device such as /dev/null, a FIFO): written directly.
// Not copyable; a file neither committed nor discarded is discarded when
// destroyed. Used by one thread at a time.
class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // False, with `error` set to the system's reason, when it cannot be
  // created.
  bool Open(const std::string& path, std::string& error);

  std::FILE* stream() const { return stream_; }
  const std::string& path() const { return path_; }
  // How to name it in messages: the path, or "standard output".
  std::string DisplayName() const;

  // Finishes the file: flushes it and, for a temporary file, closes it and
  // renames it over the path. When the rename fails the temporary file is
  // kept and `error` names it with the reason.
  bool Commit(std::string& error);
  // Drops what was written: a temporary file is closed and removed; a
  // direct output is only flushed (and closed unless it is standard output).
  void Discard();

 private:
  std::FILE* stream_ = nullptr;
  std::string path_;
  std::string temporaryPath_;  // empty when written directly
  bool finished_ = false;
};

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_HOST_GROUP_OUTPUT_FILE_H_
