/*
 * Reads each data file once, in pieces of up to 64 KiB, and feeds every piece to two hashes: one
 * for that file and one running over all files in the order of kDataFileNames.
 */
#include "release_fingerprint.h"

#include <cstdio>
#include <vector>

#include "data_file_names.h"
#include "platform.h"
#include "sha256.h"

namespace kelda_tool {

ReleaseFingerprint FingerprintRelease(const std::string& directory) {
  ReleaseFingerprint fingerprint;
  const std::string prefix = WithTrailingSeparator(directory);
  Sha256 release;
  bool complete = true;
  std::vector<char> buffer(1 << 16);
  for (const char* name : kDataFileNames) {
    ReleaseFingerprint::File file;
    file.name = name;
    std::FILE* stream = OpenFile(prefix + name, "rb");
    if (stream != nullptr) {
      Sha256 own;
      std::int64_t bytes = 0;
      std::size_t got = 0;
      while ((got = std::fread(buffer.data(), 1, buffer.size(), stream)) > 0) {
        own.Update(buffer.data(), got);
        release.Update(buffer.data(), got);
        bytes += static_cast<std::int64_t>(got);
      }
      // A read error ends the loop just as the end of the file does; only ferror tells them apart.
      if (std::ferror(stream) == 0) {
        file.bytes = bytes;
        file.sha256 = own.HexDigest();
      }
      std::fclose(stream);
    }
    // One unreadable file empties the combined digest, but the others keep theirs.
    complete = complete && !file.sha256.empty();
    fingerprint.files.push_back(file);
  }
  if (complete) fingerprint.sha256 = release.HexDigest();
  return fingerprint;
}

}  // namespace kelda_tool
