#ifndef KELDA_TESTS_SUPPORT_PLUGIN_ANSWERS_H_
#define KELDA_TESTS_SUPPORT_PLUGIN_ANSWERS_H_

// The plug-in as GoogleTest tests use it, for tests that link the plug-in
// (or a stand-in for it): prepared with the sample data, and its complete
// answers fetched as a host fetches them, a call that breaks the buffer rule
// failing the test.

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "kelda/kelda_2223.h"
#include "support/buffer_rules.h"
#include "support/sample_data.h"

namespace kelda_test {

// A test suite on the plug-in prepared once with the sample data; where the
// build has none, on the unprepared plug-in.
class SamplePreparedTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string folder = SampleDataFolder();
    if (!folder.empty()) {
      ASSERT_TRUE(CS_Prepare(folder.c_str())) << folder;
    }
  }
};

inline std::string ProcessFully(const std::string& request) {
  FullDocument response = WriteFully([&request](char* buffer, uint32_t bufferSize) {
    return CS_Process(0, request.c_str(), buffer, bufferSize);
  });
  EXPECT_EQ(response.breach, "") << request.substr(0, 200);
  return response.text;
}

inline std::string SchemaFully() {
  FullDocument schema = WriteFully(
      [](char* buffer, uint32_t bufferSize) { return CS_GetSchema(buffer, bufferSize); });
  EXPECT_EQ(schema.breach, "") << "schema";
  return schema.text;
}

}  // namespace kelda_test

#endif  // KELDA_TESTS_SUPPORT_PLUGIN_ANSWERS_H_
