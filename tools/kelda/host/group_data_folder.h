#ifndef KELDA_TOOLS_KELDA_HOST_GROUP_DATA_FOLDER_H_
#define KELDA_TOOLS_KELDA_HOST_GROUP_DATA_FOLDER_H_

#include <string>
#include <vector>

#include "data_folder_diagnosis.h"
#include "release_fingerprint.h"

namespace kelda_tool {

// How `kelda group` and `kelda schema` prepare the plug-in.
struct DataFolderRequest {
  std::string directory;         // as the user gave it
  std::string keyFile;           // --key-file; empty: KELDA_DATA_KEY, else the default key
  bool allowIncomplete = false;  // --allow-incomplete-data
};

// What the run learnt about its data folder, for the summary.
struct DataFolderState {
  std::string keySource;  // "the default data key", ...; never the key
  ReleaseFingerprint fingerprint;
  // With --allow-incomplete-data: what would otherwise have stopped the run.
  std::vector<std::string> warnings;
};

// Prepares the plug-in with the folder and checks what it loaded, as
// `kelda data check` does (the check and the fingerprint run on a second
// thread while the plug-in prepares). Returns false, having said why on
// standard error in the name of `command` ("kelda group"), when:
//   - the key file cannot be read;
//   - the plug-in does not prepare: a folder or files that do not open are
//     named with the reason; files that do not decipher with the key give
//     one line saying so first; otherwise the check's problems follow;
//   - it prepared, but a file stopped at a broken row or an unresolved
//     name, or a validation list is missing, so that results would differ
//     from the release's: one line, unless `allowIncomplete` (then a
//     warning, also kept in `state`).
bool PrepareDataFolder(const char* command, const DataFolderRequest& request,
                       const DataFolderServices& services, DataFolderState& state);

// Says on standard error, in the name of `command`, why the folder
// `directory` did not prepare, as PrepareDataFolder does (`diagnose` may be
// empty: then a hint to run `kelda data check`).
void ReportDataFolderProblem(const char* command, const std::string& directory,
                             const DataFolderDiagnoser& diagnose);

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_HOST_GROUP_DATA_FOLDER_H_
