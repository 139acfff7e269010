// The Windows side of platform.h. Paths are UTF-8 inside the tool and
// UTF-16 at the system: every file is opened, looked up and renamed through
// the wide API, so names outside the ANSI code page work. The plug-in's
// CS_Prepare takes a narrow path and opens it in the ANSI code page, so it
// gets that spelling, or the short one.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "platform.h"

// The C runtime's own splitting of the wide command line, as main's argv
// gets the narrow one.
extern "C" int __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** environment,
                              int expandWildcards, int* startupInfo);

namespace kelda_tool {
namespace {

// Converts in two calls: the first only counts the UTF-16 units, the second fills a string of
// exactly that size. The length is passed explicitly, so no terminating null is counted. Empty
// text returns early because the system call rejects a length of zero. With flags 0, malformed
// UTF-8 becomes replacement characters instead of failing.
std::wstring Wide(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

// In `codePage`; false when some character has no spelling there.
bool Narrow(const std::wstring& wide, UINT codePage, std::string& text) {
  text.clear();
  if (wide.empty()) return true;
  BOOL lossy = FALSE;
  // For CP_UTF8 the system call fails unless the flag pointer is null and best-fit flags are
  // absent. For other code pages WC_NO_BEST_FIT_CHARS matters: without it a character could be
  // swapped for a look-alike with no loss reported, and the path would name another file.
  BOOL* lossyFlag = codePage == CP_UTF8 ? nullptr : &lossy;
  const DWORD flags = codePage == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  const int length = WideCharToMultiByte(
      codePage, flags, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, lossyFlag);
  if (length <= 0) return false;
  text.resize(static_cast<std::size_t>(length));
  WideCharToMultiByte(codePage, flags, wide.data(), static_cast<int>(wide.size()), text.data(),
                      length, nullptr, lossyFlag);
  // On a lossy conversion `text` already holds the substituted spelling, so callers must not use
  // it after false.
  return !lossy;
}

// The result of Narrow can be ignored because UTF-8 has a spelling for every character; a failed
// conversion gives an empty string.
std::string Utf8(const std::wstring& wide) {
  std::string text;
  Narrow(wide, CP_UTF8, text);
  return text;
}

// Lets callers report failures of the wide API through the same errno values as those of the C
// runtime. A code not listed becomes EIO.
int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    default:
      return EIO;
  }
}

// Access 0 asks for metadata only, so a file that another program holds open without sharing can
// still be queried. FILE_FLAG_BACKUP_SEMANTICS is what allows a folder to be opened. The caller
// closes the handle.
HANDLE OpenForQuery(const std::wstring& path) {
  return CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The handle still belongs to the stream: it must not be closed separately, and it is valid only
// while the stream is open.
HANDLE HandleOf(std::FILE* stream) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
}

UINT g_consoleOutputCodePage = 0;  // the console's own, restored at exit

void RestoreConsoleCodePage() {
  if (g_consoleOutputCodePage != 0) SetConsoleOutputCP(g_consoleOutputCodePage);
}

// An interrupt ends the process without running the atexit functions, so the code page has to be
// restored here as well.
BOOL WINAPI RestoreConsoleOnInterrupt(DWORD) {
  RestoreConsoleCodePage();
  return FALSE;  // and let the default handler end the process
}

// Needs a handle opened with DELETE access. The mark takes effect when the file is closed, so
// until then it can be set and cleared again.
bool SetDeleteOnClose(HANDLE file, bool remove) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = remove ? TRUE : FALSE;
  return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) !=
         0;
}

}  // namespace

Utf8Arguments::Utf8Arguments(int argc, char** argv) {
  int wideCount = 0;
  wchar_t** wideArguments = nullptr;
  wchar_t** environment = nullptr;
  int startupInfo = 0;
  // The wide arguments are used only if they match argv in number. The 0 leaves wildcards
  // unexpanded, so if argv had "*.jsonl" expanded into three names the counts would differ and
  // argv would be taken.
  if (__wgetmainargs(&wideCount, &wideArguments, &environment, 0, &startupInfo) == 0 &&
      wideCount == argc) {
    for (int i = 0; i < wideCount; ++i) texts_.push_back(Utf8(wideArguments[i]));
  } else {
    texts_.assign(argv, argv + argc);
  }
  // Pointers are taken only once texts_ is complete, since a growing vector moves its strings and
  // would leave earlier pointers dangling.
  for (std::string& text : texts_) pointers_.push_back(text.data());
  pointers_.push_back(nullptr);
}

void PrepareStandardStreams() {
  // In text mode the runtime would write each "\n" as "\r\n" and take a Ctrl+Z byte in the input
  // as its end.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  if (IsConsole(stderr) || IsConsole(stdout)) {
    g_consoleOutputCodePage = GetConsoleOutputCP();
    if (g_consoleOutputCodePage != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) {
      std::atexit(RestoreConsoleCodePage);
      SetConsoleCtrlHandler(RestoreConsoleOnInterrupt, TRUE);
    } else {
      // Zero tells RestoreConsoleCodePage that nothing was changed: the console was already UTF-8
      // or refused the switch.
      g_consoleOutputCodePage = 0;
    }
  }
}

std::FILE* OpenFile(const std::string& path, const char* mode) {
  return _wfopen(Wide(path).c_str(), Wide(mode).c_str());
}

// Through the file's attributes rather than _wstat, which refuses a folder
// named with a trailing separator ("data\").
PathStatus StatPath(const std::string& path) {
  PathStatus status;
  const std::wstring wide = Wide(path);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) {
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      status.kind = PathKind::kDirectory;
    } else {
      status.kind = PathKind::kRegular;
      // The size comes in two 32-bit halves: high 1 and low 5 make 4294967296 + 5 = 4294967301
      // bytes.
      status.size = static_cast<std::int64_t>(
          (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
    }
    return status;
  }
  // Saved at once, because the calls below overwrite the last error and the first one is what gets
  // reported.
  const DWORD error = GetLastError();
  // Devices (NUL, CON, COM1) have no attributes but open.
  HANDLE device = OpenForQuery(wide);
  if (device != INVALID_HANDLE_VALUE) {
    const DWORD type = GetFileType(device);
    CloseHandle(device);
    if (type != FILE_TYPE_DISK) {
      status.kind = PathKind::kOther;
      return status;
    }
  }
  status.error = ErrnoOf(error);
  return status;
}

bool IsRegularFile(const std::string& path) {
  return path != "-" && StatPath(path).kind == PathKind::kRegular;
}

// Compares volume and file index instead of names, so two spellings of a path, or two hard links
// to one file, count as the same. A path that cannot be opened matches nothing.
bool SameRegularFile(const std::string& first, const std::string& second) {
  BY_HANDLE_FILE_INFORMATION a{};
  BY_HANDLE_FILE_INFORMATION b{};
  HANDLE one = OpenForQuery(Wide(first));
  if (one == INVALID_HANDLE_VALUE) return false;
  const bool haveFirst =
      GetFileInformationByHandle(one, &a) != 0 && GetFileType(one) == FILE_TYPE_DISK;
  CloseHandle(one);
  // Checking the first for a folder is enough: if the second has the same identity, it is the same
  // object.
  if (!haveFirst || (a.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  HANDLE other = OpenForQuery(Wide(second));
  if (other == INVALID_HANDLE_VALUE) return false;
  const bool haveSecond = GetFileInformationByHandle(other, &b) != 0;
  CloseHandle(other);
  return haveSecond && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
         a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

// GetConsoleMode succeeds for a real console only, so a pipe, a file or NUL gives false.
bool IsConsole(std::FILE* stream) {
  DWORD mode = 0;
  return GetConsoleMode(HandleOf(stream), &mode) != 0;
}

bool ShowsStatusLine(std::FILE* stream) {
  HANDLE console = HandleOf(stream);
  DWORD mode = 0;
  if (!GetConsoleMode(console, &mode)) return false;
  // A status line needs escape sequences. If they are off, this tries to turn them on, and a
  // console that refuses gets no status line.
  if (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) return true;
  return SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

// Returns an empty string when neither the path nor its short name can be spelled in the ANSI code
// page. A short name can be looked up only for a path that exists.
std::string PluginPath(const std::string& path) {
  const std::wstring wide = Wide(path);
  std::string narrow;
  if (Narrow(wide, CP_ACP, narrow)) return narrow;
  std::wstring shortPath(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetShortPathNameW(wide.c_str(), shortPath.data(), static_cast<DWORD>(shortPath.size()));
    if (length == 0) return std::string();
    // On success the length excludes the terminating null; when the buffer is too small it is the
    // size needed, null included. With 260 units and a 299-unit name the first call returns 300,
    // the buffer grows to 300, and the next returns 299, which fits.
    if (length < shortPath.size()) {
      shortPath.resize(length);
      break;
    }
    shortPath.resize(length);
  }
  if (Narrow(shortPath, CP_ACP, narrow)) return narrow;
  return std::string();
}

std::filesystem::path FileSystemPath(const std::string& path) {
  return std::filesystem::u8path(path);
}

std::string Utf8Path(const std::filesystem::path& path) { return path.u8string(); }

std::string WithTrailingSeparator(const std::string& directory) {
  if (!directory.empty() && (directory.back() == '\\' || directory.back() == '/')) return directory;
  return directory + '\\';
}

ReplacementFile::~ReplacementFile() { Discard(); }

// The temporary file is marked for deletion from the start, so that however
// the process ends before Commit (Ctrl+C, a kill, a crash) the system
// removes it; Commit takes the mark off, then moves it into place.
bool ReplacementFile::Open(const std::string& target, int& error) {
  target_ = target;
  const PathStatus existing = StatPath(target);
  // Written to directly. temporary_ stays empty, which is how Commit knows there is nothing to
  // move. A folder fails in OpenFile and reports that error.
  if (existing.kind == PathKind::kOther || existing.kind == PathKind::kDirectory) {
    stream_ = OpenFile(target, "wb");
    if (stream_ == nullptr) error = errno;
    return stream_ != nullptr;
  }
  // Being in the target's own folder keeps the final move on one volume, and the process id keeps
  // simultaneous runs apart: "out.jsonl.partial-1234".
  temporary_ = target + ".partial-" + std::to_string(GetCurrentProcessId());
  HANDLE file = CreateFileW(Wide(temporary_).c_str(), GENERIC_WRITE | DELETE,
                            FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = ErrnoOf(GetLastError());
    temporary_.clear();
    return false;
  }
  if (!SetDeleteOnClose(file, true)) {
    error = ErrnoOf(GetLastError());
    CloseHandle(file);
    // Marking failed, so closing did not delete the file and it is removed by name.
    DeleteFileW(Wide(temporary_).c_str());
    temporary_.clear();
    return false;
  }
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
  stream_ = descriptor < 0 ? nullptr : _fdopen(descriptor, "wb");
  if (stream_ == nullptr) {
    error = errno;
    // Ownership passes from handle to descriptor to stream, so only the latest owner is closed.
    // Closing also deletes the file, which is already marked.
    if (descriptor < 0) {
      CloseHandle(file);
    } else {
      _close(descriptor);
    }
    temporary_.clear();
    return false;
  }
  // Borrowed from stream_ for Commit's flush and unmarking; closing the stream closes it.
  handle_ = file;
  return true;
}

bool ReplacementFile::Commit(int& error) {
  if (stream_ == nullptr) return false;
  std::FILE* stream = stream_;
  stream_ = nullptr;
  if (temporary_.empty()) {
    const bool written = std::fflush(stream) == 0 && std::ferror(stream) == 0;
    // ferror may report an earlier write whose errno is gone, hence EIO when errno is 0.
    if (!written) error = errno != 0 ? errno : EIO;
    const bool closed = std::fclose(stream) == 0;
    if (written && !closed) error = errno;
    return written && closed;
  }
  // fflush hands the runtime's buffers to the system, then FlushFileBuffers sends them to the
  // disk; the other order would miss buffered data.
  bool written = std::fflush(stream) == 0 && std::ferror(stream) == 0 &&
                 FlushFileBuffers(static_cast<HANDLE>(handle_)) != 0;
  if (!written) error = EIO;
  // Unmarked only when complete: a short file is deleted on closing.
  const bool kept = written && SetDeleteOnClose(static_cast<HANDLE>(handle_), false);
  if (written && !kept) error = ErrnoOf(GetLastError());
  const bool closed = std::fclose(stream) == 0;
  handle_ = nullptr;
  if (!kept || !closed) {
    // Once unmarked, the file survives closing, so a failed close needs an explicit delete.
    if (kept) DeleteFileW(Wide(temporary_).c_str());
    if (kept && !closed) error = EIO;
    temporary_.clear();
    return false;
  }
  if (MoveFileExW(Wide(temporary_).c_str(), Wide(target_).c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    temporary_.clear();
    return true;
  }
  // A target held open (a spreadsheet) refuses the move: the complete
  // results stay under temporaryPath().
  error = ErrnoOf(GetLastError());
  // temporary_ stays set while stream_ is null, so Discard returns early and the destructor leaves
  // the results in place.
  return false;
}

void ReplacementFile::Discard() {
  if (stream_ == nullptr) return;  // committed, or kept after a failed move
  // Closing the marked file deletes it.
  std::fclose(stream_);
  stream_ = nullptr;
  handle_ = nullptr;
  temporary_.clear();
}

bool SetEnvironment(const char* name, const std::string& value) {
  // An empty value removes the variable, as the Windows runtime keeps no empty ones.
  return _putenv_s(name, value.c_str()) == 0;
}

std::string DefaultTemporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  if (folder != nullptr && *folder != '\0') return folder;
  wchar_t buffer[MAX_PATH + 2];
  DWORD length = GetTempPathW(MAX_PATH + 2, buffer);
  // A longer path returns the size needed instead. The buffer holds 262 units, so at most 261 plus
  // the null fit.
  if (length == 0 || length > MAX_PATH + 1) return ".";
  return Utf8(std::wstring(buffer, length));
}

// _O_TEMPORARY: the system removes the file when its last handle closes,
// also when the process is ended.
std::FILE* OpenTemporaryFile(const std::string& folder, int& error) {
  // Keeps counting across calls, so each attempt tries a new name: "kelda-1234-0.tmp", then
  // "kelda-1234-1.tmp". _O_EXCL makes a taken name fail with EEXIST, which moves on to the next;
  // other errors end the search.
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::string path = WithTrailingSeparator(folder) + "kelda-" +
                       std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++) +
                       ".tmp";
    int fd = _wopen(Wide(path).c_str(),
                    _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY | _O_TEMPORARY | _O_NOINHERIT,
                    _S_IREAD | _S_IWRITE);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      error = errno;
      return nullptr;
    }
    std::FILE* stream = _fdopen(fd, "w+b");
    if (stream == nullptr) {
      error = errno;
      _close(fd);
    }
    return stream;
  }
  error = EEXIST;
  return nullptr;
}

bool SeekTo(std::FILE* stream, std::uint64_t offset) {
  // Plain fseek takes a 32-bit long on Windows and could not reach past 2 GiB.
  return _fseeki64(stream, static_cast<__int64>(offset), SEEK_SET) == 0;
}

}  // namespace kelda_tool
