#ifndef KELDA_TESTS_WINDOWS_HOST_GOLDEN_FILES_H_
#define KELDA_TESTS_WINDOWS_HOST_GOLDEN_FILES_H_

#include <string>
#include <vector>

namespace kelda_host {

// One golden case: <name>.request.json and its <name>.response.json, the
// same expectation files as the native end-to-end tests use.
struct GoldenCase {
  std::string name;
  std::string request;
  std::string expected;
  bool hasExpected = false;  // false while the response file is missing
};

// A file's bytes with one trailing line feed dropped; false when unreadable.
bool ReadExpectation(const std::string& path, std::string& content);

// Every readable request of `directory`, by name.
std::vector<GoldenCase> LoadGoldenCases(const std::string& directory);

}  // namespace kelda_host

#endif  // KELDA_TESTS_WINDOWS_HOST_GOLDEN_FILES_H_
