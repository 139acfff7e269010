#ifndef KELDA_REFDATA_SHARED_FILE_OPEN_H_
#define KELDA_REFDATA_SHARED_FILE_OPEN_H_

#include <cstdio>
#include <string>

namespace kelda {

// Opens `path` for binary reading without denying other readers or writers
// the file. Returns null when it cannot be opened or is not a regular file;
// the caller closes it. On Windows a path that is valid UTF-8 is read as
// UTF-8, made absolute and, from MAX_PATH characters on, given the
// extended-length prefix; other bytes are read in the ANSI code page.
std::FILE* OpenSharedForReading(const std::string& path);

}  // namespace kelda

#endif  // KELDA_REFDATA_SHARED_FILE_OPEN_H_
