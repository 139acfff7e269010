/*
 * Gives tests the sample data and example requests from paths the build sets as macros.
 */
#include "support/sample_data.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "support/test_files.h"

namespace kelda_test {
namespace {

std::string WithSeparator(std::string folder) {
  // An empty folder stays empty; adding the slash would turn "no sample data" into the root
  // folder.
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

std::string SampleDataFolder() { return WithSeparator(KELDA_SAMPLE_DATA_DIR); }

std::string SampleSourceFolder() { return WithSeparator(KELDA_SAMPLE_SOURCE_DIR); }

std::string SampleSource(const std::string& dataFile) {
  const std::string suffix = ".enc";
  std::string source = dataFile;
  // A name without the suffix is read as it stands.
  if (source.size() > suffix.size() &&
      source.compare(source.size() - suffix.size(), suffix.size(), suffix) == 0) {
    source.resize(source.size() - suffix.size());
  }
  return ReadBytes(SampleSourceFolder() + source);
}

std::vector<std::string> ExampleSpellRequests() {
  std::vector<std::string> requests;
  std::istringstream lines(ReadBytes(KELDA_EXAMPLE_SPELLS));
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) requests.push_back(line);
  }
  return requests;
}

std::string ExampleSpellRequest(const std::string& spellId) {
  // Matched as plain text, so "Id" must be the first member of "Spell" and written without spaces.
  // The closing quote keeps "S000" from finding "S0001".
  const std::string key = "\"Spell\":{\"Id\":\"" + spellId + "\"";
  for (const std::string& request : ExampleSpellRequests()) {
    if (request.find(key) != std::string::npos) return request;
  }
  // Names the file and the Id before aborting, as an abort by itself would not say which spell was
  // asked for.
  std::fprintf(stderr, "%s holds no spell %s\n", KELDA_EXAMPLE_SPELLS, spellId.c_str());
  std::abort();
}

}  // namespace kelda_test
