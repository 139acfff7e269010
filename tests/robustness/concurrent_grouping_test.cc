// After one preparation, eight threads group requests and fetch the schema at
// the same time. Each answer equals the one a single thread got before, and
// under ThreadSanitizer (the tsan preset) any data race fails the run.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "host_calls.h"
#include "kelda/kelda_2223.h"

namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 40;

const std::vector<std::string>& Requests() {
  static const std::vector<std::string> requests = {
      R"({"Group":"APC","Spell":{"Id":"S0001","Episodes":[{"Id":"E0001","SpellId":"S0001",)"
      R"("PROCODET":"RXX01","Age":"45","SEX":"1","CLASSPAT":"1","ADMIMETH":"11",)"
      R"("MAINSPEF":"100","TRETSPEF":"100","Diagnosis":["I219","I10X"],"Procedure":["K401"]}]}})",
      R"({"Group":"APC","Spell":{"Id":"S0002","Episodes":[{"Id":"E0002","SpellId":"S0002",)"
      R"("PROCODET":"RXX01","Age":"67","SEX":"2","CLASSPAT":"1","ADMIMETH":"21",)"
      R"("MAINSPEF":"300","TRETSPEF":"320","Diagnosis":["I500","E119"],"Procedure":[]},)"
      R"({"Id":"E0003","SpellId":"S0002","PROCODET":"RXX01","Age":"67","SEX":"2",)"
      R"("CLASSPAT":"1","ADMIMETH":"21","MAINSPEF":"320","TRETSPEF":"320",)"
      R"("Diagnosis":["I219"],"Procedure":["K401","K451"]}]},"ExtraEpisodeItems":["DGVP"]})",
      R"({"Group":"NAC","Spell":{"Id":"S0004","Episodes":[{"Id":"E0005","SpellId":"S0004",)"
      R"("PROCODET":"RXX01","Age":"52","SEX":"2","ATTENDED":"5","REFSOURC":"03",)"
      R"("MAINSPEF":"320","TRETSPEF":"320","Diagnosis":["I480"],"Procedure":["K401"]}]}})",
      R"({"Group":"NAC","Spell":{"Id":"S9","Episodes":[]}})",
      R"({"Group":"APC","Spell":{"Id":"S8","Episodes":[{"Id":"E1"},{"SpellId":"S8","Age":"x"}]}})",
      R"({"Group":"apc","Spell":{"Episodes":[{"Id":"E1"}]}})",
      R"({"Group":"APC","Spell":{"Id":"S7","Episodes":[{"Id":"E1","Procedure":["K401"],)"
      R"("ProcedureOld":["K451"],"Diagnosis":["I219"]}]},"ExtraSpellItems":["Id"],)"
      R"("ExtraEpisodeItems":["DGVP","ServiceLine"]})",
      "not json",
  };
  return requests;
}

class ConcurrentGrouping : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string folder = kelda_test::SampleDataFolder();
    if (!folder.empty()) {
      ASSERT_TRUE(CS_Prepare(folder.c_str()));
    }
  }
};

TEST_F(ConcurrentGrouping, EightThreadsGetTheAnswersOfOne) {
  std::vector<std::string> expected;
  for (const std::string& request : Requests()) {
    expected.push_back(kelda_test::ProcessFully(request.c_str()));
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
