#ifndef KELDA_FUZZ_DATA_FILE_NAMES_H_
#define KELDA_FUZZ_DATA_FILE_NAMES_H_

#include <cstddef>

namespace kelda_fuzz {

// The six reference files, in load order, without ".csv" or ".csv.enc".
inline const char* const kDataFileNames[] = {"ValidationLists",   "Lists",
                                             "RuleDefs",          "TriggerAndRulesToHrg",
                                             "ServiceLineToNPoC", "ServiceLineToOutputCode"};
inline constexpr size_t kDataFiles = sizeof kDataFileNames / sizeof kDataFileNames[0];

}  // namespace kelda_fuzz

#endif  // KELDA_FUZZ_DATA_FILE_NAMES_H_
