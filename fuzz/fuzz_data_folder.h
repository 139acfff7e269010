#ifndef KELDA_FUZZ_FUZZ_DATA_FOLDER_H_
#define KELDA_FUZZ_FUZZ_DATA_FOLDER_H_

#include <cstdlib>
#include <string>

#include "support/sample_data.h"

namespace kelda_fuzz {

// The data folder the targets prepare, ending in a path separator, or ""
// when there is none: KELDA_FUZZ_DATA_DIR from the environment when it is
// set and not empty (to fuzz against another release), else the enciphered
// sample of the build.
inline std::string FuzzDataFolder() {
  const char* fromEnvironment = std::getenv("KELDA_FUZZ_DATA_DIR");
  if (fromEnvironment == nullptr || fromEnvironment[0] == '\0') {
    return kelda_test::SampleDataFolder();
  }
  std::string folder = fromEnvironment;
  if (folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace kelda_fuzz

#endif  // KELDA_FUZZ_FUZZ_DATA_FOLDER_H_
