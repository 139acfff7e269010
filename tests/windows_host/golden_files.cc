/*
 * Pairs each request file in a folder with its expected response and returns the pairs sorted by
 * name. A folder that cannot be opened gives an empty list, the same as one without requests.
 */
#include "golden_files.h"

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace kelda_host {

bool ReadExpectation(const std::string& path, std::string& content) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  content = text.str();
  // Drops a single line feed: "{}\n\n" becomes "{}\n". A carriage return before it stays, since
  // the file is read as binary.
  if (!content.empty() && content.back() == '\n') content.pop_back();
  return true;
}

std::vector<GoldenCase> LoadGoldenCases(const std::string& directory) {
  const std::string suffix = ".request.json";
  std::vector<GoldenCase> cases;
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return cases;
  while (dirent* entry = readdir(dir)) {
    const std::string file = entry->d_name;
    // Using <= skips a file named just ".request.json", which would give an empty case name.
    if (file.size() <= suffix.size() ||
        file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0) {
      continue;
    }
    GoldenCase c;
    c.name = file.substr(0, file.size() - suffix.size());
    if (!ReadExpectation(directory + "/" + file, c.request)) continue;
    c.hasExpected = ReadExpectation(directory + "/" + c.name + ".response.json", c.expected);
    cases.push_back(std::move(c));
  }
  closedir(dir);
  std::sort(cases.begin(), cases.end(),
            [](const GoldenCase& a, const GoldenCase& b) { return a.name < b.name; });
  return cases;
}

}  // namespace kelda_host
