#ifndef KELDA_TESTS_SUPPORT_GOLDEN_CASES_H_
#define KELDA_TESTS_SUPPORT_GOLDEN_CASES_H_

#include <string>
#include <vector>

namespace kelda_test {

// One golden case of tests/golden: <name>.request.json and the exact
// response text in <name>.response.json.
struct GoldenCase {
  std::string name;
  std::string request;
  std::string expected;
  std::string responsePath;
  bool hasExpected = false;  // false while the response file is missing
};

// A file's bytes with one trailing line feed dropped; "" when unreadable.
std::string ReadExpectation(const std::string& path);

// Every <name>.request.json of `directory` with its response file, by name.
std::vector<GoldenCase> LoadGoldenCases(const std::string& directory);

}  // namespace kelda_test

#endif  // KELDA_TESTS_SUPPORT_GOLDEN_CASES_H_
