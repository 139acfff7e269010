#include "group_data_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#define KELDA_DUP _dup
#define KELDA_DUP2 _dup2
#define KELDA_CLOSE _close
#else
#include <unistd.h>
#define KELDA_DUP dup
#define KELDA_DUP2 dup2
#define KELDA_CLOSE close
#endif

#include "data_check_command.h"
#include "group_plugin_host.h"

namespace kelda_tool {
namespace {

// The six files the plug-in reads, in its load order.
constexpr const char* kDataFiles[] = {
    "ValidationLists.csv.enc",   "Lists.csv.enc",
    "RuleDefs.csv.enc",          "TriggerAndRulesToHrg.csv.enc",
    "ServiceLineToNPoC.csv.enc", "ServiceLineToOutputCode.csv.enc",
};

// Lines naming what cannot be opened; empty when all six files open.
std::string UnopenedFiles(const std::string& directory) {
  struct stat info {};
  if (stat(directory.c_str(), &info) != 0) {
    return "  " + directory + ": " + std::strerror(errno) + "\n";
  }
  if (!S_ISDIR(info.st_mode)) return "  " + directory + ": " + std::strerror(ENOTDIR) + "\n";
  std::string prefix = WithTrailingSeparator(directory);
  std::string problems;
  for (const char* name : kDataFiles) {
    std::string path = prefix + name;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
      problems += "  cannot open " + path + ": " + std::strerror(errno) + "\n";
      continue;
    }
    std::fclose(file);
  }
  return problems;
}

// The data check prints its report on standard output, which may be
// carrying grouped output; here it goes to standard error instead.
void DataCheckOnStandardError(const std::string& directory) {
  std::fflush(stdout);
  int savedOutput = KELDA_DUP(1);
  if (savedOutput < 0 || KELDA_DUP2(2, 1) < 0) {
    if (savedOutput >= 0) KELDA_CLOSE(savedOutput);
    std::fprintf(stderr, "  run `kelda data check %s` for a report\n", directory.c_str());
    return;
  }
  DataCheckOptions options;
  options.directory = directory;
  RunDataCheck(options);
  std::fflush(stdout);
  KELDA_DUP2(savedOutput, 1);
  KELDA_CLOSE(savedOutput);
}

}  // namespace

void ReportDataFolderProblem(const char* command, const std::string& directory) {
  std::string unopened = UnopenedFiles(directory);
  if (!unopened.empty()) {
    std::fprintf(stderr, "%s: data folder %s does not prepare:\n%s", command, directory.c_str(),
                 unopened.c_str());
    return;
  }
  std::fprintf(stderr, "%s: data folder %s does not prepare; `kelda data check` reports:\n",
               command, directory.c_str());
  DataCheckOnStandardError(directory);
}

}  // namespace kelda_tool
