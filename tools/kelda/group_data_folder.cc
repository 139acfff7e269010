#include "group_data_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "group_plugin_host.h"

namespace kelda_tool {
namespace {

// The six files the plug-in reads, in its load order.
constexpr const char* kDataFiles[] = {
    "ValidationLists.csv.enc",   "Lists.csv.enc",
    "RuleDefs.csv.enc",          "TriggerAndRulesToHrg.csv.enc",
    "ServiceLineToNPoC.csv.enc", "ServiceLineToOutputCode.csv.enc",
};

}  // namespace

std::string DescribeDataFolderProblem(const std::string& directory) {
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
  if (problems.empty()) {
    problems = "  the six data files in " + directory +
               " open but do not prepare (wrong key, a broken row or a missing list or rule"
               " set); `kelda data check " +
               directory + "` reports each file\n";
  }
  return problems;
}

}  // namespace kelda_tool
