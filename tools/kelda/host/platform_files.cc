// POSIX and Windows implementations of platform_files.h, side by side.
//
// A temporary file is named ".NAME.kelda-XXXXXX" in the folder of NAME, so
// the rename never crosses file systems and an interrupted run leaves
// nothing that looks like a result. The interrupt handler only removes the
// registered paths (unlink is async-signal-safe; on Windows the file was
// opened with FILE_SHARE_DELETE, so it can be deleted while open) and then
// lets the default action end the process.
#include "platform_files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kelda_tool {
namespace {

// At most this many paths can be registered at once. The slots are static and of fixed size
// because a signal handler must not allocate memory.
constexpr int kSlots = 4;
constexpr std::size_t kMaxPath = 4096;

#ifdef _WIN32
using NativeChar = wchar_t;
#else
using NativeChar = char;
#endif

// A slot is free (0), being filled or emptied (1), or holds a path the
// handler may remove (2).
struct InterruptSlot {
  std::atomic<int> state{0};
  NativeChar path[kMaxPath];
};
InterruptSlot interruptSlots[kSlots];
std::atomic<bool> handlersInstalled{false};

// Keeps the separator, so FolderOf(path) + BaseNameOf(path) is `path` again: "out/a.csv" splits
// into "out/" and "a.csv", and "a.csv" into "" and "a.csv". On Windows the colon counts too, so
// "C:a.csv" gives "C:".
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of(
#ifdef _WIN32
      "/\\:"
#else
      "/"
#endif
  );
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string BaseNameOf(const std::string& path) { return path.substr(FolderOf(path).size()); }

#ifdef _WIN32

// Reads the text as strict UTF-8 and falls back to the ANSI code page when it is not valid. The
// first call measures and the second fills, so both need the same code page and flags. Empty text
// returns early because the API reports a zero length as an error.
std::wstring Wide(const std::string& text) {
  if (text.empty()) return std::wstring();
  UINT codePage = CP_UTF8;
  int length = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(),
                                   static_cast<int>(text.size()), nullptr, 0);
  if (length == 0) {
    codePage = CP_ACP;
    length =
        MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  }
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(codePage, codePage == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0, text.data(),
                      static_cast<int>(text.size()), &wide[0], length);
  return wide;
}

// System messages end in a full stop and a line break, which are cut so the text can stand inside
// a longer message. When the system has no text for the code, or it does not fit the buffer, the
// result is like "error 5".
std::string SystemMessage(DWORD code) {
  char text[512];
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                code, 0, text, sizeof text, nullptr);
  while (length > 0 &&
         (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == '.')) {
    --length;
  }
  return length > 0 ? std::string(text, length) : "error " + std::to_string(code);
}

BOOL WINAPI OnConsoleEvent(DWORD) {
  for (InterruptSlot& slot : interruptSlots) {
    if (slot.state.load() == 2) DeleteFileW(slot.path);
  }
  return FALSE;  // the default handler ends the process
}

void InstallHandlers() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

#else

void OnSignal(int signal) {
  for (InterruptSlot& slot : interruptSlots) {
    if (slot.state.load() == 2) unlink(slot.path);
  }
  // The signal stays blocked while its handler runs, so the raised one is delivered on return and
  // then meets the default action. The process thus ends as killed by that signal, and a parent
  // sees it so.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// A signal ignored when the program started (nohup, a background job)
// stays ignored.
void InstallHandlers() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction previous {};
    // With a null new action, the first sigaction call only reads the current setting.
    if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

#endif

}  // namespace

// Tells whether a new file may be renamed onto `path`: true for a regular file or a name not in
// use, false for a folder or device.
bool IsReplaceablePath(const std::string& path) {
#ifdef _WIN32
  const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    // Device names (NUL, CON, COM1) have no attributes either.
    HANDLE handle = CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    // A name that cannot be opened even without access rights is taken as not in use.
    if (handle == INVALID_HANDLE_VALUE) return true;
    const DWORD type = GetFileType(handle);
    CloseHandle(handle);
    return type == FILE_TYPE_DISK;
  }
  return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
#else
  struct stat info {};
  // Only ENOENT means the name is free; another failure, such as a folder that may not be
  // searched, gives false. stat follows links, so a link is judged by what it points to.
  if (stat(path.c_str(), &info) != 0) return errno == ENOENT;
  return S_ISREG(info.st_mode);
#endif
}

// Creates the temporary file in the target's folder and opens it for binary writing. Use
// `temporaryPath` only when the result is not null; on failure `error` is set and no file is left
// behind.
std::FILE* CreateFileBeside(const std::string& path, std::string& temporaryPath,
                            std::string& error) {
  const std::string stem = FolderOf(path) + "." + BaseNameOf(path) + ".kelda-";
#ifdef _WIN32
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The counter changes the name on each attempt and between threads. Only the low 24 bits are
    // kept, which gives six hex digits: 0x1A2B3C4D ends up as "2b3c4d".
    const unsigned unique = GetCurrentProcessId() * 7919u + GetTickCount() + counter++;
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%06x", unique & 0xFFFFFFu);
    temporaryPath = stem + suffix;
    HANDLE handle = CreateFileW(Wide(temporaryPath).c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD code = GetLastError();
      // CREATE_NEW fails rather than open an existing file, so a name already taken just leads to
      // the next attempt.
      if (code == ERROR_FILE_EXISTS) continue;
      error = SystemMessage(code);
      return nullptr;
    }
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
    std::FILE* file = descriptor < 0 ? nullptr : _fdopen(descriptor, "wb");
    if (file == nullptr) {
      error = std::strerror(errno);
      // Once the descriptor exists it owns the handle, and closing both would close the handle
      // twice. The error text is taken before this because closing may change errno.
      if (descriptor >= 0) {
        _close(descriptor);
      } else {
        CloseHandle(handle);
      }
      DeleteFileW(Wide(temporaryPath).c_str());
      return nullptr;
    }
    return file;
  }
  error = "no free temporary name";
  return nullptr;
#else
  std::string pattern = stem + "XXXXXX";
  // mkstemp replaces the six X in place, so it needs a writable string, which then holds the real
  // name.
  const int descriptor = mkstemp(&pattern[0]);
  if (descriptor < 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  temporaryPath = pattern;
  // mkstemp gives 0600; the result keeps the old file's mode, or gets the
  // mode any new file would.
  struct stat old {};
  mode_t mode = 0;
  if (stat(path.c_str(), &old) == 0) {
    mode = old.st_mode & 07777;
  } else {
    // The mask can only be read by setting it, hence the immediate restore. fchmod does not apply
    // it, so it is taken off by hand: with a mask of 022, 0666 becomes 0644.
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  // Not fatal: a file system without modes keeps its own.
  static_cast<void>(fchmod(descriptor, mode));
  std::FILE* file = fdopen(descriptor, "wb");
  if (file == nullptr) {
    error = std::strerror(errno);
    close(descriptor);
    unlink(temporaryPath.c_str());
    return nullptr;
  }
  return file;
#endif
}

// Closes `file` whatever happens, so the caller must not use it afterwards. The first failure
// decides the message; later steps do not overwrite it.
bool FlushAndClose(std::FILE* file, std::string& error) {
  // Has to come before the sync, which sees only what has left the stdio buffer. ferror also
  // catches a write that failed earlier.
  bool ok = std::fflush(file) == 0 && std::ferror(file) == 0;
  if (!ok) error = std::strerror(errno);
#ifdef _WIN32
  if (ok && _commit(_fileno(file)) != 0) {
    ok = false;
    error = std::strerror(errno);
  }
#else
  // EINVAL and EROFS mean that this kind of file cannot be synced, as with a pipe, and are not
  // counted as a failure to write.
  if (ok && fsync(fileno(file)) != 0 && errno != EINVAL && errno != EROFS) {
    ok = false;
    error = std::strerror(errno);
  }
#endif
  if (std::fclose(file) != 0 && ok) {
    ok = false;
    error = std::strerror(errno);
  }
  return ok;
}

// Call it after FlushAndClose, or the target's name could come to stand for a file whose last
// bytes are not yet written. On failure `from` stays where it is, and removing it is left to the
// caller.
bool RenameOver(const std::string& from, const std::string& to, std::string& error) {
#ifdef _WIN32
  // Without the replace flag an existing target makes the move fail. Copying is not allowed, so a
  // move to another volume fails too.
  if (MoveFileExW(Wide(from).c_str(), Wide(to).c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  error = SystemMessage(GetLastError());
  return false;
#else
  if (std::rename(from.c_str(), to.c_str()) == 0) return true;
  error = std::strerror(errno);
  return false;
#endif
}

void RemoveFileQuietly(const std::string& path) {
#ifdef _WIN32
  DeleteFileW(Wide(path).c_str());
#else
  unlink(path.c_str());
#endif
}

// False means that the path is not guarded, because it is too long or all slots are taken; the
// file itself is not touched.
bool RemoveOnInterrupt(const std::string& path) {
#ifdef _WIN32
  const std::wstring native = Wide(path);
#else
  const std::string& native = path;
#endif
  // One place is needed for the terminator, so the longest path has kMaxPath - 1 characters.
  if (native.size() >= kMaxPath) return false;
  if (!handlersInstalled.exchange(true)) InstallHandlers();
  for (InterruptSlot& slot : interruptSlots) {
    int expected = 0;
    // The exchange lets one thread win a free slot. The path and its terminator are written before
    // the state becomes 2; a handler that comes earlier sees 1 and passes over the slot.
    if (!slot.state.compare_exchange_strong(expected, 1)) continue;
    std::copy(native.begin(), native.end(), slot.path);
    slot.path[native.size()] = 0;
    slot.state.store(2);
    return true;
  }
  return false;
}

// Frees the slot for another file; paths that are never forgotten use the slots up. The path must
// be spelled as it was registered, and an unknown one is ignored.
void ForgetOnInterrupt(const std::string& path) {
#ifdef _WIN32
  const std::wstring native = Wide(path);
#else
  const std::string& native = path;
#endif
  for (InterruptSlot& slot : interruptSlots) {
    if (slot.state.load() != 2 || native.compare(slot.path) != 0) continue;
    int expected = 2;
    if (slot.state.compare_exchange_strong(expected, 1)) slot.state.store(0);
    return;
  }
}

bool SetEnvironment(const char* name, const std::string& value) {
#ifdef _WIN32
  // An empty value removes the variable here, while setenv below keeps it with an empty value.
  return _putenv_s(name, value.c_str()) == 0;
#else
  return setenv(name, value.c_str(), 1) == 0;
#endif
}

}  // namespace kelda_tool
