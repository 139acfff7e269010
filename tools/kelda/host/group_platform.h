#ifndef KELDA_TOOLS_KELDA_HOST_GROUP_PLATFORM_H_
#define KELDA_TOOLS_KELDA_HOST_GROUP_PLATFORM_H_

#include <cstdint>
#include <cstdio>
#include <string>

namespace kelda_tool {

// The few calls of `kelda group`'s input side that differ between POSIX and
// Windows, so that nothing else needs a platform header.

// Whether `path` names an existing regular file (not a pipe, a device or a
// folder); false for "-".
bool IsRegularFile(const std::string& path);

// Where temporary files go when no folder is given: TMPDIR (TEMP, TMP on
// Windows), else the system's own.
std::string DefaultTemporaryFolder();

// A new empty file in `folder`, open for reading and writing, that the
// system removes when it is closed or the process ends in any way (also when
// it is killed). Null on failure, with `error` set.
std::FILE* OpenTemporaryFile(const std::string& folder, std::string& error);

// Moves `file` to the byte `offset`; false on failure. Offsets above 2 GiB
// work on every platform.
bool SeekTo(std::FILE* file, std::uint64_t offset);

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_HOST_GROUP_PLATFORM_H_
