#include "refdata/shared_file_open.h"

#ifdef _WIN32
#include <share.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kelda {

// Only regular files are data files: a folder would read as an empty table
// and load "successfully", a pipe would block preparation for ever, and a
// device such as /dev/zero would be one endless row.
std::FILE* OpenSharedForReading(const std::string& path) {
#ifdef _WIN32
  // The host may hold the data files open while a release is replaced.
  std::FILE* file = _fsopen(path.c_str(), "rb", _SH_DENYNO);
  if (file == nullptr) return nullptr;
  struct _stat status;
  if (_fstat(_fileno(file), &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) {
    std::fclose(file);
    return nullptr;
  }
  return file;
#else
  // Non-blocking, so that opening a pipe cannot wait for a writer.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat status;
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    close(fd);
    return nullptr;
  }
  std::FILE* file = fdopen(fd, "rb");
  if (file == nullptr) close(fd);
  return file;
#endif
}

}  // namespace kelda
