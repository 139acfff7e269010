#ifndef KELDA_TESTS_WINDOWS_HOST_SAMPLE_DATA_COPIES_H_
#define KELDA_TESTS_WINDOWS_HOST_SAMPLE_DATA_COPIES_H_

#include <string>

namespace kelda_host {

// Copies the data files of `sampleDirectory` (ending in '\') into the new
// folder `name` (UTF-8; may hold several levels separated by '\') under the
// temporary folder, and returns that folder's path with its trailing '\',
// in UTF-8; empty when it could not be made. Works beyond MAX_PATH.
std::string CopySampleData(const std::string& sampleDirectory, const std::string& name);

// `utf8` in the ANSI code page; empty when some letter is not in it.
std::string AnsiFromUtf8(const std::string& utf8);

}  // namespace kelda_host

#endif  // KELDA_TESTS_WINDOWS_HOST_SAMPLE_DATA_COPIES_H_
