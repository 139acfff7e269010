#ifndef KELDA_FUZZ_SAMPLE_DATA_H_
#define KELDA_FUZZ_SAMPLE_DATA_H_

#include <cstdlib>
#include <string>

namespace kelda_fuzz {

// The folder of enciphered sample data, ending in a path separator, or ""
// when there is none. KELDA_FUZZ_DATA_DIR in the environment overrides the
// folder the build produced.
inline std::string SampleDataDirectory() {
  std::string directory;
  const char* fromEnvironment = std::getenv("KELDA_FUZZ_DATA_DIR");
  if (fromEnvironment != nullptr && fromEnvironment[0] != '\0') {
    directory = fromEnvironment;
  } else {
#ifdef KELDA_SAMPLE_DATA_DIR
    directory = KELDA_SAMPLE_DATA_DIR;
#endif
  }
  if (!directory.empty() && directory.back() != '/') directory += '/';
  return directory;
}

}  // namespace kelda_fuzz

#endif  // KELDA_FUZZ_SAMPLE_DATA_H_
