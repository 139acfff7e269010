// Every buffer size from 0 to past the complete length, with guard bytes on
// both sides: CS_Process and CS_GetSchema write only inside the buffer,
// store the longest prefix that fits with a NUL, and report the full length.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host_calls.h"
#include "kelda/kelda_2223.h"

namespace {

constexpr uint32_t kMinimumProcessBuffer = 256;
constexpr uint32_t kPastTheEnd = 16;

const char* const kRequests[] = {
    // Grouped with the sample data (two episodes, an extra item); without
    // it, the grouping-method error.
    R"({"Group":"APC","Spell":{"Id":"S0002","Episodes":[{"Id":"E0002","SpellId":"S0002",)"
    R"("PROCODET":"RXX01","Age":"67","SEX":"2","CLASSPAT":"1","ADMIMETH":"21","MAINSPEF":"300",)"
    R"("TRETSPEF":"320","Diagnosis":["I500","E119"],"Procedure":[]},{"Id":"E0003",)"
    R"("SpellId":"S0002","PROCODET":"RXX01","Age":"67","SEX":"2","CLASSPAT":"1",)"
    R"("ADMIMETH":"21","MAINSPEF":"320","TRETSPEF":"320","Diagnosis":["I219"],)"
    R"("Procedure":["K401","K451"]}]},"ExtraEpisodeItems":["DGVP"]})",
    R"({"Group":"NAC","Spell":{"Id":"S0004","Episodes":[{"Id":"E0005","SpellId":"S0004",)"
    R"("PROCODET":"RXX01","Age":"52","SEX":"2","ATTENDED":"5","REFSOURC":"03","MAINSPEF":"320",)"
    R"("TRETSPEF":"320","Diagnosis":["I480"],"Procedure":["K401"]}]}})",
    // Validation errors with escaped texts.
    R"({"Group":"APC","Spell":{"Id":"\"quoted\"\n","Episodes":[{"Id":"E\t1"},{"SpellId":"x"}]}})",
    R"({"Group":"unknown","Spell":{"Episodes":[{"Id":"E1"},{"Id":"E2"}]}})",
    "{}",
};

class BufferBounds : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string folder = kelda_test::SampleDataFolder();
    if (!folder.empty()) {
      ASSERT_TRUE(CS_Prepare(folder.c_str()));
    }
  }
};

TEST_F(BufferBounds, ProcessWritesOnlyInsideTheBufferAtEverySize) {
  for (const char* request : kRequests) {
    const std::string full = kelda_test::ProcessFully(request);
    ASSERT_TRUE(kelda_test::IsJsonObject(full)) << full;
    auto process = [request](char* buffer, uint32_t bufferSize) {
      return CS_Process(0, request, buffer, bufferSize);
    };
    const uint32_t last = static_cast<uint32_t>(full.size()) + kPastTheEnd;
    for (uint32_t size = 0; size <= last; ++size) {
      kelda_test::ExpectBufferRules(process, full, size, kMinimumProcessBuffer, request);
      if (HasFatalFailure()) return;
    }
  }
}

TEST_F(BufferBounds, ProcessWithANullBufferReturnsZeroAtAnySize) {
  for (uint32_t size : {0u, 255u, 256u, 4096u, UINT32_MAX}) {
    EXPECT_EQ(CS_Process(0, kRequests[0], nullptr, size), 0u) << size;
  }
}

TEST_F(BufferBounds, SchemaWritesOnlyInsideTheBufferAtEverySize) {
  const std::string full = kelda_test::SchemaFully();
  ASSERT_TRUE(kelda_test::IsJsonObject(full)) << full;
  auto schema = [](char* buffer, uint32_t bufferSize) { return CS_GetSchema(buffer, bufferSize); };
  const uint32_t last = static_cast<uint32_t>(full.size()) + kPastTheEnd;
  for (uint32_t size = 0; size <= last; ++size) {
    kelda_test::ExpectBufferRules(schema, full, size, 0, "schema");
    if (HasFatalFailure()) return;
  }
}

TEST_F(BufferBounds, SchemaWithANullBufferStoresNothingAndReturnsTheLength) {
  const uint32_t length = static_cast<uint32_t>(kelda_test::SchemaFully().size());
  for (uint32_t size : {0u, 1u, 256u, UINT32_MAX}) {
    EXPECT_EQ(CS_GetSchema(nullptr, size), length) << size;
  }
}

}  // namespace
