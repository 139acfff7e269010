#ifndef KELDA_TESTS_ROBUSTNESS_DATA_FILE_WRITER_H_
#define KELDA_TESTS_ROBUSTNESS_DATA_FILE_WRITER_H_

#include <string>

namespace kelda_test {

// Enciphers `text` as a reference file holds it (Blowfish ECB, each half of
// a block a little-endian word), after padding it to whole 8-byte blocks
// with `pad`. An empty key gives an empty result.
std::string Encipher(const std::string& text, const std::string& key, char pad = '\n');

// Writes `bytes` to `path`, replacing the file; false when it cannot.
bool WriteBytes(const std::string& path, const std::string& bytes);

// The whole content of `path`, or "" when it cannot be read.
std::string ReadBytes(const std::string& path);

// A new empty folder under the system's temporary folder, ending in '/';
// "" when none could be made.
std::string MakeTemporaryFolder(const std::string& prefix);

// Removes `folder` and everything in it when the program exits normally.
void RemoveAtExit(const std::string& folder);

}  // namespace kelda_test

#endif  // KELDA_TESTS_ROBUSTNESS_DATA_FILE_WRITER_H_
