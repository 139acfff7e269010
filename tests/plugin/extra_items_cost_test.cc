// What "ExtraEpisodeItems" adds to an answer: names without a field type
// write nothing, whatever their number; a typed name writes one member per
// episode, so the answer grows by episodes x names members and no more.
// That the time follows the request's size or the answer's (not episodes x
// names) is measured by BM_ExtraEpisodeItems in bench/, never here: a timed
// test would fail on a loaded machine.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kelda/kelda_2223.h"

namespace {

std::string Request(int episodes, int names, const std::string& name) {
  std::string request = R"({"Group":"APC","Spell":{"Id":"S1","Episodes":[)";
  for (int e = 0; e < episodes; ++e) {
    request += std::string(e == 0 ? "" : ",") + R"({"Id":"E)" + std::to_string(e) + R"("})";
  }
  request += R"(]},"ExtraEpisodeItems":[)";
  for (int x = 0; x < names; ++x) request += std::string(x == 0 ? "\"" : ",\"") + name + "\"";
  return request + "]}";
}

std::string Answer(const std::string& request) {
  static std::vector<char> buffer(1 << 22);
  const uint32_t needed =
      CS_Process(0, request.c_str(), buffer.data(), static_cast<uint32_t>(buffer.size()));
  EXPECT_GT(needed, 0u);
  EXPECT_LT(needed, buffer.size()) << "answer cut short";
  return std::string(buffer.data(), needed == 0 ? 0 : needed - 1);
}

TEST(ExtraEpisodeItems, UntypedNamesWriteNothingTypedOnesAMemberPerEpisodeAndName) {
  ASSERT_TRUE(CS_Prepare(KELDA_SAMPLE_DATA_DIR));
  const struct {
    const char* what;
    const char* name;
    std::size_t bytesPerEpisodeAndName;  // what one name adds to each episode
  } cases[] = {
      {"an unknown name", "NoSuchField", 0},
      {"an untyped name as long as a typed one", "DGVQ", 0},
      {"a typed name", "Id", std::string(R"(,"Id":"E0")").size()},
  };
  for (const auto& c : cases) {
    for (const auto& [episodes, names] : {std::pair{8, 50}, std::pair{64, 50}, std::pair{8, 400}}) {
      const std::string plain = Answer(Request(episodes, 0, c.name));
      const std::string extra = Answer(Request(episodes, names, c.name));
      if (c.bytesPerEpisodeAndName == 0) {
        EXPECT_EQ(extra, plain) << c.what << ", " << episodes << " episodes, " << names;
        continue;
      }
      // Episode ids grow from "E0" to "E63": count the bytes each adds.
      std::size_t added = 0;
      for (int e = 0; e < episodes; ++e) {
        added += static_cast<std::size_t>(names) *
                 (c.bytesPerEpisodeAndName - 1 + std::to_string(e).size());
      }
      EXPECT_EQ(extra.size(), plain.size() + added)
          << c.what << ", " << episodes << " episodes, " << names << " names";
    }
  }
}

}  // namespace
