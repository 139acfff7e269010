// A call in an arena leaves the request and the spell for the arena's reset
// instead of taking them apart; its answers must be those of a call in any
// other memory, byte for byte, and the arena must not grow from call to call.
#include "plugin/request_answer.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/call_arena.h"
#include "plugin/prepared_release.h"
#include "support/golden_cases.h"

namespace kelda {
namespace {

struct Answer {
  uint32_t count;
  std::string text;
};

template <typename Memory>
Answer AnswerIn(const PreparedRelease& release, const std::string& request, uint32_t bufferSize,
                Memory memory) {
  std::string buffer(bufferSize, '\x5a');
  const uint32_t count =
      AnswerRequest(release, request.c_str(), buffer.data(), bufferSize, nullptr, memory);
  return {count, buffer};
}

TEST(AnswerRequest, InTheCallArenaAnswersAsInAnyOtherMemory) {
  PreparedRelease release;
  ASSERT_TRUE(release.LoadAndPrepare(KELDA_SAMPLE_DATA_DIR));
  std::vector<std::string> requests = {"", "{}", "[1]", R"({"Group":"XYZ","Spell":{}})"};
  for (const auto& golden : kelda_test::LoadGoldenCases(KELDA_GOLDEN_DIR)) {
    requests.push_back(golden.request);
  }
  ASSERT_GT(requests.size(), 10u);

  CallArena arena;
  size_t capacityAfterFirstRound = 0;
  for (int round = 0; round < 2; ++round) {
    for (const std::string& request : requests) {
      for (const uint32_t bufferSize : {256u, 1u << 16}) {
        std::pmr::memory_resource* heap = std::pmr::new_delete_resource();
        const Answer expected = AnswerIn(release, request, bufferSize, heap);
        const Answer inArena = AnswerIn(release, request, bufferSize, &arena);
        arena.Reset();
        EXPECT_EQ(inArena.count, expected.count) << request;
        EXPECT_EQ(inArena.text, expected.text) << request;
      }
    }
    if (round == 0) capacityAfterFirstRound = arena.capacity();
  }
  EXPECT_EQ(arena.capacity(), capacityAfterFirstRound);
}

}  // namespace
}  // namespace kelda
