#ifndef KELDA_TOOLS_KELDA_HOST_GROUP_RUN_SUMMARY_H_
#define KELDA_TOOLS_KELDA_HOST_GROUP_RUN_SUMMARY_H_

#include <cstdint>
#include <string>
#include <vector>

#include "group_summary.h"
#include "release_fingerprint.h"

namespace kelda_tool {

// What a summary reports besides the counts: what was grouped, with which
// data and which tool, and how long it took, so that a figure can be tied
// to what made it.
struct RunContext {
  struct Input {
    std::string name;         // as given, "<stdin>" for standard input
    std::int64_t bytes = -1;  // -1 when not known (standard input, a pipe)
  };
  std::vector<Input> inputs;
  std::string dataFolder;
  std::string keySource;  // never the key
  ReleaseFingerprint release;
  std::string toolVersion;     // the `--version` text
  std::string packageVersion;  // "1.1.0"
  std::string commit;          // empty when not known
  std::string pluginName;      // the plug-in's own name and numbers
  int pluginVersionMajor = 0;
  int pluginVersionMinor = 0;
  double elapsedSeconds = 0;  // from the start of the run, preparation included
  double prepareSeconds = 0;
  std::vector<std::string> warnings;  // said on standard error too
};

// The end-of-run report for people, on standard error. Its last line reads
// "3,000,000 spells in 5.9 s (508,475 spells/s)".
std::string SummaryText(const GroupSummary& counts, const RunContext& run);

// The same as one JSON document (keys in the README's summary section),
// led by "summaryVersion".
std::string SummaryJson(const GroupSummary& counts, const RunContext& run);

// The summary document's layout; raised when a key changes meaning or goes.
inline constexpr int kSummaryVersion = 1;

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_HOST_GROUP_RUN_SUMMARY_H_
