#ifndef KELDA_TOOLS_KELDA_HOST_RELEASE_FINGERPRINT_H_
#define KELDA_TOOLS_KELDA_HOST_RELEASE_FINGERPRINT_H_

#include <cstdint>
#include <string>
#include <vector>

namespace kelda_tool {

// What ties a result to the data release that made it: SHA-256 digests of
// the six data files as they lie in the folder (enciphered).
struct ReleaseFingerprint {
  struct File {
    std::string name;
    std::int64_t bytes = -1;  // -1 when it could not be read
    std::string sha256;       // empty when it could not be read
  };
  // SHA-256 of the six files one after the other in load order, what
  // `cat` of the six in that order piped to `sha256sum` prints.
  // Empty when a file could not be read.
  std::string sha256;
  std::vector<File> files;  // in load order
};

// Reads the six files of `directory` (with or without its trailing
// separator).
ReleaseFingerprint FingerprintRelease(const std::string& directory);

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_HOST_RELEASE_FINGERPRINT_H_
