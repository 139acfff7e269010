#ifndef KELDA_TOOLS_KELDA_HOST_DATA_FILE_NAMES_H_
#define KELDA_TOOLS_KELDA_HOST_DATA_FILE_NAMES_H_

namespace kelda_tool {

// The six files of a data folder, in the order the plug-in loads them. The
// host half names them from the public contract; it sees nothing of their
// contents.
inline constexpr const char* kDataFileNames[6] = {
    "ValidationLists.csv.enc",   "Lists.csv.enc",
    "RuleDefs.csv.enc",          "TriggerAndRulesToHrg.csv.enc",
    "ServiceLineToNPoC.csv.enc", "ServiceLineToOutputCode.csv.enc",
};

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_HOST_DATA_FILE_NAMES_H_
