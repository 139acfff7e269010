// POSIX: a temporary file is unlinked as soon as it is created, so it lives
// only as long as it is open. Windows cannot remove an open file; there it is
// opened with _O_TEMPORARY, which removes it when the last handle closes,
// also when the process is ended.
#include "group_platform.h"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#else
#include <unistd.h>
#endif

namespace kelda_tool {
namespace {

std::string WithSeparator(const std::string& folder) {
  if (folder.empty()) return "./";
  char last = folder.back();
#ifdef _WIN32
  if (last == '/' || last == '\\') return folder;
#else
  if (last == '/') return folder;
#endif
  return folder + '/';
}

}  // namespace

bool IsRegularFile(const std::string& path) {
  if (path == "-") return false;
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string DefaultTemporaryFolder() {
#ifdef _WIN32
  for (const char* name : {"TMPDIR", "TEMP", "TMP"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return ".";
#else
  const char* value = std::getenv("TMPDIR");
  if (value != nullptr && *value != '\0') return value;
  return "/tmp";
#endif
}

std::FILE* OpenTemporaryFile(const std::string& folder, std::string& error) {
#ifdef _WIN32
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = WithSeparator(folder) + "kelda-" + std::to_string(_getpid()) + "-" +
                       std::to_string(counter++) + ".tmp";
    int fd = _open(path.c_str(), _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY | _O_TEMPORARY,
                   _S_IREAD | _S_IWRITE);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      error = "cannot create a temporary file in " + folder + ": " + std::strerror(errno);
      return nullptr;
    }
    std::FILE* file = _fdopen(fd, "w+b");
    if (file == nullptr) {
      error = std::strerror(errno);
      _close(fd);
    }
    return file;
  }
  error = "cannot create a temporary file in " + folder;
  return nullptr;
#else
  std::string path = WithSeparator(folder) + "kelda-XXXXXX";
  int fd = mkstemp(path.data());
  if (fd < 0) {
    error = "cannot create a temporary file in " + folder + ": " + std::strerror(errno);
    return nullptr;
  }
  unlink(path.c_str());
  std::FILE* file = fdopen(fd, "w+b");
  if (file == nullptr) {
    error = std::strerror(errno);
    close(fd);
  }
  return file;
#endif
}

bool SeekTo(std::FILE* file, std::uint64_t offset) {
#ifdef _WIN32
  return _fseeki64(file, static_cast<__int64>(offset), SEEK_SET) == 0;
#else
  return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

}  // namespace kelda_tool
