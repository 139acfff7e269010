#include "group_data_folder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform.h"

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
  const PathStatus folder = StatPath(directory);
  if (folder.kind == PathKind::kMissing) {
    return "  " + directory + ": " + std::strerror(folder.error) + "\n";
  }
  if (folder.kind != PathKind::kDirectory) {
    return "  " + directory + ": " + std::strerror(ENOTDIR) + "\n";
  }
  if (PluginPath(directory).empty()) {
    return "  " + directory +
           ": the plug-in cannot be given this name in the system's code page;"
           " use a folder whose path has only characters of that code page\n";
  }
  std::string prefix = WithTrailingSeparator(directory);
  std::string problems;
  for (const char* name : kDataFiles) {
    std::string path = prefix + name;
    std::FILE* file = OpenFile(path, "rb");
    if (file == nullptr) {
      problems += "  cannot open " + path + ": " + std::strerror(errno) + "\n";
      continue;
    }
    std::fclose(file);
  }
  return problems;
}

}  // namespace

void ReportDataFolderProblem(const char* command, const std::string& directory,
                             const DataFolderDiagnoser& diagnose) {
  std::string unopened = UnopenedFiles(directory);
  if (!unopened.empty()) {
    std::fprintf(stderr, "%s: data folder %s does not prepare:\n%s", command, directory.c_str(),
                 unopened.c_str());
    return;
  }
  if (!diagnose) {
    std::fprintf(stderr, "%s: data folder %s does not prepare; run `kelda data check %s`\n",
                 command, directory.c_str(), directory.c_str());
    return;
  }
  // The plug-in reads the key from the environment, and so does the check
  // without a key file.
  const DataFolderDiagnosis diagnosis = diagnose(directory, std::string());
  std::fprintf(stderr, "%s: data folder %s does not prepare; `kelda data check` reports:\n",
               command, directory.c_str());
  for (const std::string& problem : diagnosis.problems) {
    std::fprintf(stderr, "  %s\n", problem.c_str());
  }
  if (diagnosis.problems.empty()) {
    std::fprintf(stderr, "  no problem in the data files; the plug-in still did not prepare\n");
  }
}

}  // namespace kelda_tool
