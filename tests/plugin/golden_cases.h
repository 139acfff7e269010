#ifndef KELDA_TESTS_PLUGIN_GOLDEN_CASES_H_
#define KELDA_TESTS_PLUGIN_GOLDEN_CASES_H_

#include <string>
#include <vector>

namespace kelda_test {

struct GoldenCase {
  std::string name;
  std::string request;
  std::string expected;
  std::string responsePath;
};

// Reads a file; drops one trailing line feed.
std::string ReadExpectation(const std::string& path);

// Every <name>.request.json of `directory` with its response file, by name.
std::vector<GoldenCase> LoadGoldenCases(const std::string& directory);

// CS_Process with a buffer grown until the whole response fits.
std::string ProcessFully(const std::string& request);

}  // namespace kelda_test

#endif  // KELDA_TESTS_PLUGIN_GOLDEN_CASES_H_
