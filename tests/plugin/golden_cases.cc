/*
 * Loads request and response pairs from a folder and runs requests through CS_Process for the
 * plug-in tests. Files are paired by name, and ProcessFully retries with a larger buffer until the
 * result shows that the answer was not cut.
 */
#include "golden_cases.h"

#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <sstream>

#include "kelda/kelda_2223.h"

namespace kelda_test {

std::string ReadExpectation(const std::string& path) {
  // A file that cannot be opened reads as empty text.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::string content = text.str();
  if (!content.empty() && content.back() == '\n') content.pop_back();
  return content;
}

std::vector<GoldenCase> LoadGoldenCases(const std::string& directory) {
  const std::string suffix = ".request.json";
  std::vector<GoldenCase> cases;
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return cases;
  while (dirent* entry = readdir(dir)) {
    std::string file = entry->d_name;
    // The size test comes first: it keeps the subtraction below from wrapping and drops a file
    // named just .request.json.
    if (file.size() <= suffix.size() ||
        file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0) {
      continue;
    }
    GoldenCase c;
    c.name = file.substr(0, file.size() - suffix.size());
    c.request = ReadExpectation(directory + "/" + file);
    c.responsePath = directory + "/" + c.name + ".response.json";
    c.expected = ReadExpectation(c.responsePath);
    cases.push_back(std::move(c));
  }
  closedir(dir);
  std::sort(cases.begin(), cases.end(),
            [](const GoldenCase& a, const GoldenCase& b) { return a.name < b.name; });
  return cases;
}

std::string ProcessFully(const std::string& request) {
  std::string buffer(256, '\0');
  for (;;) {
    uint32_t size = static_cast<uint32_t>(buffer.size());
    uint32_t result = CS_Process(0, request.c_str(), &buffer[0], size);
    if (result < size) return buffer.substr(0, result - 1);
    // A 300-character answer returns 300 at size 256, then 301 at size 301, which is not yet below
    // the size, and 301 at size 302, which ends the loop.
    buffer.assign(static_cast<size_t>(result) + 1, '\0');
  }
}

}  // namespace kelda_test
