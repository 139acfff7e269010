#ifndef KELDA_TOOLS_KELDA_DATA_DATA_FOLDER_CHECK_H_
#define KELDA_TOOLS_KELDA_DATA_DATA_FOLDER_CHECK_H_

#include <string>

#include "data_folder_diagnosis.h"

namespace kelda_tool {

struct DataCheckOptions {
  std::string directory;
  std::string keyFile;      // empty: KELDA_DATA_KEY, else the default key
  bool strict = false;      // warnings count as problems
  bool allDetails = false;  // list every skipped row, not only the first ones
  bool json = false;        // print the diagnosis as JSON instead of the report
  // Checks across the tables (ranks, mappings, unused lists), which read
  // the code lists a second time; `kelda group` does without them.
  bool crossChecks = true;
};

// What checking a data folder found, in the two forms `kelda data check`
// prints: the report for data authors, and the diagnosis for programs.
struct DataCheckOutcome {
  // 0 when the plug-in's preparation would succeed and every file was read
  // to its end, 1 when problems were found, 2 for usage or file errors.
  int exitCode = 2;
  std::string usageError;  // for exit code 2: why the folder was not checked
  std::string report;      // the text form, line by line
  DataFolderDiagnosis diagnosis;
};

// Loads the six files of `options.directory` as the plug-in does, with a
// load report, and checks what the modes look up.
DataCheckOutcome CheckDataFolder(const DataCheckOptions& options);

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_DATA_DATA_FOLDER_CHECK_H_
