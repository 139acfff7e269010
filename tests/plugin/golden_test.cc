// End-to-end: the plug-in prepared with the sample data answers every golden
// request with exactly the bytes of its expectation file, and publishes the
// expected schema. Each case is tests/golden/<name>.request.json with
// <name>.response.json; the response file holds the exact response text
// (one trailing line feed is ignored). With KELDA_UPDATE_GOLDEN=1 the
// expectation files are rewritten from the actual answers instead, to be
// reviewed by hand before they are committed.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kelda/kelda_2223.h"
#include "support/golden_cases.h"
#include "support/plugin_answers.h"

namespace {

bool UpdateRequested() {
  const char* update = std::getenv("KELDA_UPDATE_GOLDEN");
  return update != nullptr && std::string(update) == "1";
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text << '\n';
}

class Golden : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(CS_Prepare(KELDA_SAMPLE_DATA_DIR)); }
};

TEST_F(Golden, EveryRequestGetsItsExpectedResponse) {
  std::vector<kelda_test::GoldenCase> cases = kelda_test::LoadGoldenCases(KELDA_GOLDEN_DIR);
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) {
    std::string response = kelda_test::ProcessFully(c.request);
    if (UpdateRequested()) {
      WriteFile(c.responsePath, response);
      continue;
    }
    EXPECT_EQ(response, c.expected) << c.name;
  }
}

TEST_F(Golden, SchemaIsTheExpectedDocument) {
  uint32_t size = CS_GetSchema(nullptr, 0);
  std::string buffer(size + 1, '\x7f');
  ASSERT_EQ(CS_GetSchema(&buffer[0], size + 1), size + 1);
  std::string schema = buffer.substr(0, size);
  const std::string path = std::string(KELDA_GOLDEN_DIR) + "/schema.json";
  if (UpdateRequested()) {
    WriteFile(path, schema);
    return;
  }
  EXPECT_EQ(schema, kelda_test::ReadExpectation(path));
}

}  // namespace
