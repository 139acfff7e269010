// The POSIX side of platform.h: paths are bytes and pass unchanged.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform.h"

namespace kelda_tool {
namespace {

// The signal handler can take no argument, so the one temporary output file
// of a run is named here for it to remove. Set and cleared only by
// ReplacementFile, before the handlers are installed and after they are
// restored.
char g_temporaryOutput[4096];

constexpr int kInterruptions[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction g_previousActions[3];

extern "C" void RemoveTemporaryOutputAndExit(int signal) {
  unlink(g_temporaryOutput);
  // Ends the run as the signal would have, with the default action.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void WatchInterruptions(const std::string& temporary) {
  if (temporary.size() >= sizeof g_temporaryOutput) return;
  std::memcpy(g_temporaryOutput, temporary.c_str(), temporary.size() + 1);
  struct sigaction action {};
  action.sa_handler = RemoveTemporaryOutputAndExit;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < 3; ++i) sigaction(kInterruptions[i], &action, &g_previousActions[i]);
}

void StopWatchingInterruptions() {
  if (g_temporaryOutput[0] == '\0') return;
  for (std::size_t i = 0; i < 3; ++i) sigaction(kInterruptions[i], &g_previousActions[i], nullptr);
  g_temporaryOutput[0] = '\0';
}

}  // namespace

Utf8Arguments::Utf8Arguments(int argc, char** argv) : texts_(argv, argv + argc) {
  for (std::string& text : texts_) pointers_.push_back(text.data());
  pointers_.push_back(nullptr);
}

void PrepareStandardStreams() {}

std::FILE* OpenFile(const std::string& path, const char* mode) {
  return std::fopen(path.c_str(), mode);
}

PathStatus StatPath(const std::string& path) {
  PathStatus status;
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    status.error = errno;
    return status;
  }
  if (S_ISREG(info.st_mode)) {
    status.kind = PathKind::kRegular;
    status.size = static_cast<std::int64_t>(info.st_size);
  } else {
    status.kind = S_ISDIR(info.st_mode) ? PathKind::kDirectory : PathKind::kOther;
  }
  return status;
}

bool IsRegularFile(const std::string& path) {
  return path != "-" && StatPath(path).kind == PathKind::kRegular;
}

bool SameRegularFile(const std::string& first, const std::string& second) {
  struct stat a {};
  struct stat b {};
  return stat(first.c_str(), &a) == 0 && stat(second.c_str(), &b) == 0 && S_ISREG(a.st_mode) &&
         a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool IsConsole(std::FILE* stream) { return isatty(fileno(stream)) != 0; }

bool ShowsStatusLine(std::FILE* stream) { return IsConsole(stream); }

std::string PluginPath(const std::string& path) { return path; }

std::filesystem::path FileSystemPath(const std::string& path) { return path; }

std::string Utf8Path(const std::filesystem::path& path) { return path.string(); }

std::string WithTrailingSeparator(const std::string& directory) {
  if (!directory.empty() && directory.back() == '/') return directory;
  return directory + '/';
}

ReplacementFile::~ReplacementFile() { Discard(); }

bool ReplacementFile::Open(const std::string& target, int& error) {
  target_ = target;
  const PathStatus existing = StatPath(target);
  if (existing.kind == PathKind::kOther || existing.kind == PathKind::kDirectory) {
    stream_ = std::fopen(target.c_str(), "wb");
    if (stream_ == nullptr) error = errno;
    return stream_ != nullptr;
  }
  temporary_ = target + ".partial-" + std::to_string(getpid());
  // 0666 less the umask, as fopen would create the target; an existing
  // target's own permissions are kept.
  mode_t mode = 0666;
  struct stat info {};
  if (existing.kind == PathKind::kRegular && stat(target.c_str(), &info) == 0) {
    mode = info.st_mode & 07777;
  }
  const int fd = open(temporary_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) {
    error = errno;
    temporary_.clear();
    return false;
  }
  if (existing.kind == PathKind::kRegular) fchmod(fd, mode);
  stream_ = fdopen(fd, "wb");
  if (stream_ == nullptr) {
    error = errno;
    close(fd);
    unlink(temporary_.c_str());
    temporary_.clear();
    return false;
  }
  WatchInterruptions(temporary_);
  return true;
}

bool ReplacementFile::Commit() {
  if (stream_ == nullptr) return false;
  const bool closed = std::fclose(stream_) == 0;
  stream_ = nullptr;
  if (temporary_.empty()) return closed;
  const bool moved = closed && std::rename(temporary_.c_str(), target_.c_str()) == 0;
  if (!moved) unlink(temporary_.c_str());
  StopWatchingInterruptions();
  temporary_.clear();
  return moved;
}

void ReplacementFile::Discard() {
  if (stream_ != nullptr) std::fclose(stream_);
  stream_ = nullptr;
  if (temporary_.empty()) return;
  unlink(temporary_.c_str());
  StopWatchingInterruptions();
  temporary_.clear();
}

std::string DefaultTemporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

// Unlinked as soon as it is made: the file lives only while it is open.
std::FILE* OpenTemporaryFile(const std::string& folder, int& error) {
  std::string path = WithTrailingSeparator(folder) + "kelda-XXXXXX";
  int fd = mkstemp(path.data());
  if (fd < 0) {
    error = errno;
    return nullptr;
  }
  unlink(path.c_str());
  std::FILE* stream = fdopen(fd, "w+b");
  if (stream == nullptr) {
    error = errno;
    close(fd);
  }
  return stream;
}

bool SeekTo(std::FILE* stream, std::uint64_t offset) {
  return fseeko(stream, static_cast<off_t>(offset), SEEK_SET) == 0;
}

}  // namespace kelda_tool
