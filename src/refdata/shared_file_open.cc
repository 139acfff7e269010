#include "refdata/shared_file_open.h"

#include <string>

#ifdef _WIN32
#include <share.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kelda {

#ifdef _WIN32
namespace {

// The UTF-16 form of `path` when it is valid UTF-8 (ASCII included), else
// empty.
std::wstring WideFromUtf8(const std::string& path) {
  if (path.empty() || path.size() > INT32_MAX) return std::wstring();
  const int length = static_cast<int>(path.size());
  const int wideLength =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), length, nullptr, 0);
  if (wideLength <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(wideLength), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), length, &wide[0], wideLength);
  return wide;
}

// The full form of `path`; one of MAX_PATH characters or more gets the
// extended-length prefix, which also lifts that limit.
std::wstring FullPath(const std::wstring& path) {
  const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return path;
  std::wstring full(needed, L'\0');
  const DWORD length = GetFullPathNameW(path.c_str(), needed, &full[0], nullptr);
  if (length == 0 || length >= needed) return path;
  full.resize(length);
  if (full.size() < MAX_PATH || full.compare(0, 4, L"\\\\?\\") == 0) return full;
  if (full.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// A path in UTF-8 opens whatever the ANSI code page (any letter, and beyond
// MAX_PATH); other bytes are read in the ANSI code page, as before.
std::FILE* OpenWindowsPath(const std::string& path) {
  const std::wstring wide = WideFromUtf8(path);
  if (wide.empty() || wide.find(L'\0') != std::wstring::npos) {
    return _fsopen(path.c_str(), "rb", _SH_DENYNO);
  }
  return _wfsopen(FullPath(wide).c_str(), L"rb", _SH_DENYNO);
}

}  // namespace
#endif

// Only regular files are data files: a folder would read as an empty table
// and load "successfully", a pipe would block preparation for ever, and a
// device such as /dev/zero would be one endless row.
std::FILE* OpenSharedForReading(const std::string& path) {
#ifdef _WIN32
  // The host may hold the data files open while a release is replaced.
  std::FILE* file = OpenWindowsPath(path);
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
