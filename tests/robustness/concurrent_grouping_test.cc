// After one preparation, eight threads group requests and fetch the schema at
// the same time. Each answer equals the one a single thread got before, and
// under ThreadSanitizer (the tsan preset) any data race fails the run.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "kelda/kelda_2223.h"
#include "support/plugin_answers.h"

namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 40;

const std::vector<std::string>& Requests() {
  static const std::vector<std::string> requests = {
      kelda_test::ExampleSpellRequest("S0001"),
      kelda_test::ExampleSpellRequest("S0002"),
      kelda_test::ExampleSpellRequest("S0004"),
      R"({"Group":"NAC","Spell":{"Id":"S9","Episodes":[]}})",
      R"({"Group":"APC","Spell":{"Id":"S8","Episodes":[{"Id":"E1"},{"SpellId":"S8","Age":"x"}]}})",
      R"({"Group":"apc","Spell":{"Episodes":[{"Id":"E1"}]}})",
      (R"({"Group":"APC","Spell":{"Id":"S7","Episodes":[{"Id":"E1","Procedure":["K401"],)"
       R"("ProcedureOld":["K451"],"Diagnosis":["I219"]}]},"ExtraSpellItems":["Id"],)"
       R"("ExtraEpisodeItems":["DGVP","ServiceLine"]})"),
      "not json",
  };
  return requests;
}

using ConcurrentGrouping = kelda_test::SamplePreparedTest;

TEST_F(ConcurrentGrouping, EightThreadsGetTheAnswersOfOne) {
  std::vector<std::string> expected;
  for (const std::string& request : Requests()) {
    expected.push_back(kelda_test::ProcessFully(request));
  }
  const std::string expectedSchema = kelda_test::SchemaFully();

  std::atomic<int> ready{0};
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      std::string buffer(1 << 16, '\0');
      const auto size = static_cast<uint32_t>(buffer.size());
      for (int round = 0; round < kRounds; ++round) {
        // Each thread walks the requests from its own starting point.
        for (size_t i = 0; i < Requests().size(); ++i) {
          const size_t which = (i + static_cast<size_t>(t)) % Requests().size();
          CS_Process(0, Requests()[which].c_str(), &buffer[0], size);
          if (expected[which] != buffer.c_str()) mismatches.fetch_add(1);
        }
        if (round % 8 == static_cast<int>(t % 8)) {
          CS_GetSchema(&buffer[0], size);
          if (expectedSchema != buffer.c_str()) mismatches.fetch_add(1);
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
