#ifndef KELDA_TOOLS_KELDA_HOST_PLATFORM_H_
#define KELDA_TOOLS_KELDA_HOST_PLATFORM_H_

// What differs between Windows and POSIX for the tool: file names, standard
// streams, the console, replacing an output file. Inside the tool every path
// is UTF-8 text; on Windows it reaches the system through the wide API.
// platform_posix.cc and platform_windows.cc implement it; the build compiles
// one of them.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace kelda_tool {

#ifdef _WIN32
constexpr char kPathSeparator = '\\';
#else
constexpr char kPathSeparator = '/';
#endif

// The command line as UTF-8 texts, with argc/argv views of them for the
// parser. On Windows it comes from the wide command line, whatever the
// system's code page; elsewhere the arguments are kept as they are.
class Utf8Arguments {
 public:
  Utf8Arguments(int argc, char** argv);
  Utf8Arguments(const Utf8Arguments&) = delete;
  Utf8Arguments& operator=(const Utf8Arguments&) = delete;

  int argc() const { return static_cast<int>(pointers_.size()) - 1; }
  char** argv() { return pointers_.data(); }

 private:
  std::vector<std::string> texts_;
  std::vector<char*> pointers_;  // into texts_, ending with a null
};

// Standard input, output and error carry bytes unchanged: on Windows they
// would otherwise turn "\n" into "\r\n" on the way out and drop "\r" on the
// way in. A console shows the tool's UTF-8 messages as such until exit.
void PrepareStandardStreams();

// fopen for a UTF-8 path.
std::FILE* OpenFile(const std::string& path, const char* mode);

enum class PathKind { kMissing, kRegular, kDirectory, kOther };

struct PathStatus {
  PathKind kind = PathKind::kMissing;
  int error = 0;          // the errno of the failed look-up, when kMissing
  std::int64_t size = 0;  // of a regular file
};
PathStatus StatPath(const std::string& path);

// Whether `path` names an existing regular file (not a pipe, a device or a
// folder); false for "-".
bool IsRegularFile(const std::string& path);

// Whether both paths name one existing regular file (through links, other
// spellings of the path, or different drives' views of one volume).
bool SameRegularFile(const std::string& first, const std::string& second);

// Whether the stream is a terminal or console a person is watching.
bool IsConsole(std::FILE* stream);

// Whether a status line with "\r" and the erase-line sequence can be shown
// on `stream`: a terminal, or a console that takes the sequence (switched
// on here when the console can).
bool ShowsStatusLine(std::FILE* stream);

// A directory path as the plug-in's CS_Prepare takes it: in the system's
// narrow encoding (on Windows the ANSI code page, or failing that the
// path's short form). Empty when the path cannot be given that way.
std::string PluginPath(const std::string& path);

std::filesystem::path FileSystemPath(const std::string& path);
std::string Utf8Path(const std::filesystem::path& path);

// `directory` with a path separator at its end.
std::string WithTrailingSeparator(const std::string& directory);

// An output file written under a temporary name beside the target and put
// in the target's place only by Commit(), so that a failed or interrupted
// run (Ctrl+C, a kill) leaves an existing file as it was. The result keeps
// an existing target's permissions. A target that exists and is not a
// regular file (a device such as /dev/null or NUL, a FIFO) is written
// directly. Up to eight may be open at once. Not copyable.
class ReplacementFile {
 public:
  ReplacementFile() = default;
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // On failure returns false with the errno in `error`.
  bool Open(const std::string& target, int& error);
  std::FILE* stream() const { return stream_; }
  // Writes the file through to the disk, closes it and moves it into the
  // target's place. False, with the errno in `error`, when any of that
  // failed. When only the move failed (a target held open on Windows), the
  // complete file stays under temporaryPath(); otherwise the target is left
  // as it was and nothing remains.
  bool Commit(int& error);
  // Closes and removes the temporary file; a direct target is only closed.
  void Discard();
  // The temporary file's name; empty when the target is written directly.
  const std::string& temporaryPath() const { return temporary_; }

 private:
  std::string target_;
  std::string temporary_;  // empty when writing the target directly
  std::FILE* stream_ = nullptr;
  [[maybe_unused]] void* handle_ = nullptr;  // Windows: the file's handle, to mark it through
};

// Sets an environment variable of this process; false on failure.
bool SetEnvironment(const char* name, const std::string& value);

// Where temporary files go when no folder is given: TMPDIR, else the
// system's own (Windows: TEMP).
std::string DefaultTemporaryFolder();

// A new empty file in `folder`, open for reading and writing, that the
// system removes when it is closed or the process ends in any way, also when
// it is killed. Null on failure, with the errno in `error`.
std::FILE* OpenTemporaryFile(const std::string& folder, int& error);

// Moves `stream` to the byte `offset`; offsets past 2 GiB work everywhere.
bool SeekTo(std::FILE* stream, std::uint64_t offset);

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_HOST_PLATFORM_H_
