#ifndef KELDA_TOOLS_KELDA_DATA_DATA_CHECK_COMMAND_H_
#define KELDA_TOOLS_KELDA_DATA_DATA_CHECK_COMMAND_H_

#include <string>

#include "data_folder_check.h"
#include "data_folder_diagnosis.h"

namespace kelda_tool {

// `kelda data check [--json] DIR`: prints the report (or, with --json, the
// diagnosis as one JSON object) on standard output and returns the exit
// code of CheckDataFolder.
int RunDataCheck(const DataCheckOptions& options);

// The diagnosis as one compact JSON object: "ok", "prepares", "problems",
// "files" (each "name", "rowsLoaded", "stoppedAtLine", "problems").
std::string DiagnosisJson(const DataFolderDiagnosis& diagnosis);

// A DataFolderDiagnoser for the host half of the tool. A folder that cannot
// be checked at all gives a diagnosis whose one problem says why.
DataFolderDiagnosis DiagnoseDataFolder(const std::string& directory, const std::string& keyFile);

// A DataKeyResolver for the host half: ResolveDataKey's answer.
bool ResolveDataKeyForHost(const std::string& keyFile, std::string& key, std::string& source,
                           std::string& error);

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_DATA_DATA_CHECK_COMMAND_H_
