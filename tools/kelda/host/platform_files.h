#ifndef KELDA_TOOLS_KELDA_HOST_PLATFORM_FILES_H_
#define KELDA_TOOLS_KELDA_HOST_PLATFORM_FILES_H_

#include <cstdio>
#include <string>

namespace kelda_tool {

// What differs between POSIX and Windows for the files `kelda group`
// writes: how a result replaces an earlier one, its permissions, the
// interrupt signals and the data key in the environment. Paths are bytes as
// given on the command line; on Windows they are read as UTF-8 when they
// are valid UTF-8, else in the ANSI code page.

// Whether `path` names something that is replaced by renaming a finished
// file over it: a regular file, or nothing yet. Anything else (a device
// such as /dev/null, a FIFO, a terminal) is written to directly.
bool IsReplaceablePath(const std::string& path);

// Creates and opens, for binary writing, a new file in the folder of
// `path`, named after it, to be renamed over it later. Its permissions are
// those of the file `path` names, or those a new file gets. On failure
// returns null with `error` set (the system's reason).
std::FILE* CreateFileBeside(const std::string& path, std::string& temporaryPath,
                            std::string& error);

// Writes the stream's buffers through to the disk and closes it; false,
// with `error` set, when that failed (the stream is closed all the same).
bool FlushAndClose(std::FILE* file, std::string& error);

// Renames `from` over `to`, replacing it (on Windows MoveFileExW with
// MOVEFILE_REPLACE_EXISTING); false with the system's reason.
bool RenameOver(const std::string& from, const std::string& to, std::string& error);

// Removes a file; errors are ignored.
void RemoveFileQuietly(const std::string& path);

// While registered, `path` is removed if the process is interrupted
// (SIGINT, SIGTERM, SIGHUP; on Windows Ctrl+C, Ctrl+Break and closing the
// console), which then ends as the signal would have ended it. At most
// four paths at a time; the first registration installs the handlers. The
// registry is the only state shared with a signal handler; registering and
// forgetting happen on the main thread.
bool RemoveOnInterrupt(const std::string& path);
void ForgetOnInterrupt(const std::string& path);

// Sets an environment variable of this process (for the plug-in, which
// reads the data key from KELDA_DATA_KEY).
bool SetEnvironment(const char* name, const std::string& value);

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_HOST_PLATFORM_FILES_H_
