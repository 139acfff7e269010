// Every buffer size from 0 to past the complete length, with guard bytes on
// both sides: CS_Process and CS_GetSchema write only inside the buffer,
// store the longest prefix that fits with a NUL, and report the full length.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kelda/kelda_2223.h"
#include "support/buffer_rules.h"
#include "support/plugin_answers.h"
#include "support/response_shape.h"
#include "support/sample_data.h"

namespace {

constexpr uint32_t kMinimumProcessBuffer = 256;
constexpr uint32_t kPastTheEnd = 16;

// Grouped with the sample data (APC with two episodes and an extra item,
// NAC); without it, the grouping-method error. Then validation errors with
// escaped texts, an unknown mode and a text that is no grouping request.
std::vector<std::string> Requests() {
  return {
      kelda_test::ExampleSpellRequest("S0002"),
      kelda_test::ExampleSpellRequest("S0004"),
      R"({"Group":"APC","Spell":{"Id":"\"quoted\"\n","Episodes":[{"Id":"E\t1"},{"SpellId":"x"}]}})",
      R"({"Group":"unknown","Spell":{"Episodes":[{"Id":"E1"},{"Id":"E2"}]}})",
      "{}",
  };
}

using BufferBounds = kelda_test::SamplePreparedTest;

TEST_F(BufferBounds, ProcessWritesOnlyInsideTheBufferAtEverySize) {
  for (const std::string& request : Requests()) {
    const std::string full = kelda_test::ProcessFully(request);
    ASSERT_TRUE(kelda_test::IsJsonObject(full)) << full;
    auto process = [&request](char* buffer, uint32_t bufferSize) {
      return CS_Process(0, request.c_str(), buffer, bufferSize);
    };
    const uint32_t last = static_cast<uint32_t>(full.size()) + kPastTheEnd;
    for (uint32_t size = 0; size <= last; ++size) {
      const std::string breach =
          kelda_test::BufferRuleBreach(process, full, size, kMinimumProcessBuffer);
      ASSERT_EQ(breach, "") << request;
    }
  }
}

TEST_F(BufferBounds, ProcessWithANullBufferReturnsZeroAtAnySize) {
  for (uint32_t size : {0u, 255u, 256u, 4096u, UINT32_MAX}) {
    EXPECT_EQ(CS_Process(0, Requests()[0].c_str(), nullptr, size), 0u) << size;
  }
}

TEST_F(BufferBounds, SchemaWritesOnlyInsideTheBufferAtEverySize) {
  const std::string full = kelda_test::SchemaFully();
  ASSERT_TRUE(kelda_test::IsJsonObject(full)) << full;
  auto schema = [](char* buffer, uint32_t bufferSize) { return CS_GetSchema(buffer, bufferSize); };
  const uint32_t last = static_cast<uint32_t>(full.size()) + kPastTheEnd;
  for (uint32_t size = 0; size <= last; ++size) {
    ASSERT_EQ(kelda_test::BufferRuleBreach(schema, full, size, 0), "");
  }
}

TEST_F(BufferBounds, SchemaWithANullBufferStoresNothingAndReturnsTheLength) {
  const uint32_t length = static_cast<uint32_t>(kelda_test::SchemaFully().size());
  for (uint32_t size : {0u, 1u, 256u, UINT32_MAX}) {
    EXPECT_EQ(CS_GetSchema(nullptr, size), length) << size;
  }
}

}  // namespace
