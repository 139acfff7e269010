// The POSIX side of platform.h: paths are bytes and pass unchanged.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform.h"

namespace kelda_tool {
namespace {

// The signal handler can take no argument, so the temporary output files of
// a run are named here for it to remove. A slot is free (0), being changed
// (1), or holds a path the handler removes (2); only ReplacementFile, on
// the main thread, fills and empties slots.
struct InterruptSlot {
  std::atomic<int> state{0};
  char path[4096];
};
InterruptSlot g_temporaryOutputs[8];
std::atomic<bool> g_handlersInstalled{false};

constexpr int kInterruptions[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void RemoveTemporaryOutputsAndExit(int signal) {
  for (InterruptSlot& slot : g_temporaryOutputs) {
    if (slot.state.load() == 2) unlink(slot.path);
  }
  // Ends the run as the signal would have, with the default action.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// A signal ignored when the program started (nohup, a background job)
// stays ignored.
void InstallInterruptHandlers() {
  if (g_handlersInstalled.exchange(true)) return;
  struct sigaction action {};
  action.sa_handler = RemoveTemporaryOutputsAndExit;
  sigemptyset(&action.sa_mask);
  for (int signal : kInterruptions) {
    struct sigaction previous {};
    if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

void WatchInterruptions(const std::string& temporary) {
  if (temporary.size() >= sizeof g_temporaryOutputs[0].path) return;
  InstallInterruptHandlers();
  for (InterruptSlot& slot : g_temporaryOutputs) {
    int expected = 0;
    if (!slot.state.compare_exchange_strong(expected, 1)) continue;
    std::memcpy(slot.path, temporary.c_str(), temporary.size() + 1);
    slot.state.store(2);
    return;
  }
}

void StopWatching(const std::string& temporary) {
  for (InterruptSlot& slot : g_temporaryOutputs) {
    if (slot.state.load() != 2 || temporary != slot.path) continue;
    int expected = 2;
    if (slot.state.compare_exchange_strong(expected, 1)) slot.state.store(0);
    return;
  }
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

bool ReplacementFile::Commit(int& error) {
  if (stream_ == nullptr) return false;
  std::FILE* stream = stream_;
  stream_ = nullptr;
  bool written = std::fflush(stream) == 0 && std::ferror(stream) == 0;
  if (!written) error = errno != 0 ? errno : EIO;
  // A pipe or a device has nothing to sync.
  if (written && !temporary_.empty() && fsync(fileno(stream)) != 0) {
    written = false;
    error = errno;
  }
  if (std::fclose(stream) != 0 && written) {
    written = false;
    error = errno;
  }
  if (temporary_.empty()) return written;
  if (written && std::rename(temporary_.c_str(), target_.c_str()) == 0) {
    StopWatching(temporary_);
    temporary_.clear();
    return true;
  }
  StopWatching(temporary_);
  if (written) {
    error = errno;  // the results stay under temporaryPath()
    return false;
  }
  unlink(temporary_.c_str());
  temporary_.clear();
  return false;
}

void ReplacementFile::Discard() {
  if (stream_ == nullptr) return;  // committed, or kept after a failed move
  std::fclose(stream_);
  stream_ = nullptr;
  if (temporary_.empty()) return;
  unlink(temporary_.c_str());
  StopWatching(temporary_);
  temporary_.clear();
}

bool SetEnvironment(const char* name, const std::string& value) {
  return setenv(name, value.c_str(), 1) == 0;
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
