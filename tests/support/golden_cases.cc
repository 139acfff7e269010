/*
 * Builds the golden test cases of one directory by finding the request files and reading the
 * response text that belongs beside each. A directory that cannot be opened gives an empty list,
 * the same as one without requests.
 */
#include "support/golden_cases.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>

#include "support/test_files.h"

namespace kelda_test {
namespace {

bool Readable(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

}  // namespace

std::string ReadExpectation(const std::string& path) {
  std::string content = ReadBytes(path);
  if (!content.empty() && content.back() == '\n') content.pop_back();
  return content;
}

std::vector<GoldenCase> LoadGoldenCases(const std::string& directory) {
  const std::string suffix = ".request.json";
  std::vector<GoldenCase> cases;
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return cases;
  while (dirent* entry = readdir(dir)) {
    const std::string file = entry->d_name;
    // The length test keeps the subtraction below from wrapping and turns away a file named just
    // ".request.json", which would give a case without a name.
    if (file.size() <= suffix.size() ||
        file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0) {
      continue;
    }
    GoldenCase c;
    c.name = file.substr(0, file.size() - suffix.size());
    c.request = ReadExpectation(directory + "/" + file);
    c.responsePath = directory + "/" + c.name + ".response.json";
    // Asked separately because a missing and an empty response file both read as "".
    c.hasExpected = Readable(c.responsePath);
    c.expected = ReadExpectation(c.responsePath);
    cases.push_back(std::move(c));
  }
  closedir(dir);
  // readdir promises no order.
  std::sort(cases.begin(), cases.end(),
            [](const GoldenCase& a, const GoldenCase& b) { return a.name < b.name; });
  return cases;
}

}  // namespace kelda_test
