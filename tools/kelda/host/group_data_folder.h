#ifndef KELDA_TOOLS_KELDA_HOST_GROUP_DATA_FOLDER_H_
#define KELDA_TOOLS_KELDA_HOST_GROUP_DATA_FOLDER_H_

#include <string>

#include "data_folder_diagnosis.h"

namespace kelda_tool {

// Tells the user, on standard error, why the data folder `directory` (as
// the user gave it) did not prepare. A folder that does not exist, or data
// files that cannot be opened, are named with the reason; when all six open,
// the problems `diagnose` finds follow, most important first (when
// `diagnose` is empty, a hint to run `kelda data check`). `command` names
// the subcommand in the first line ("kelda group").
void ReportDataFolderProblem(const char* command, const std::string& directory,
                             const DataFolderDiagnoser& diagnose);

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_HOST_GROUP_DATA_FOLDER_H_
