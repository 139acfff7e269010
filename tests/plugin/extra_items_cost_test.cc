// "ExtraEpisodeItems" costs what the answer needs: names without a field
// type write nothing, so the time follows the request's size; typed names
// make the answer episodes x names members long, so the time follows the
// returned count. Each row grows a request eightfold and compares the time
// per unit (request byte or returned character) with the small request's:
// work growing with episodes x names would raise it some eightfold, and
// the limit of 5 leaves room for a loaded machine.
#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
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

struct Measured {
  double seconds = 0;
  uint32_t result = 0;
};

double Seconds(const std::string& request, std::vector<char>& buffer, uint32_t& result) {
  const auto start = std::chrono::steady_clock::now();
  result = CS_Process(0, request.c_str(), buffer.data(), static_cast<uint32_t>(buffer.size()));
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The fastest of several calls of each, taken in turn, so that load on the
// machine that comes and goes meets both requests alike.
std::pair<Measured, Measured> TimeBoth(const std::string& small, const std::string& large) {
  static std::vector<char> buffer(1 << 22);
  Measured best[2];
  for (int run = 0; run < 9; ++run) {
    for (int which = 0; which < 2; ++which) {
      uint32_t result = 0;
      const double seconds = Seconds(which == 0 ? small : large, buffer, result);
      if (run == 0 || seconds < best[which].seconds) best[which] = Measured{seconds, result};
    }
  }
  return {best[0], best[1]};
}

TEST(ExtraEpisodeItems, TimeFollowsTheRequestOrTheAnswerNotTheirProduct) {
  ASSERT_TRUE(CS_Prepare(KELDA_SAMPLE_DATA_DIR));
  const struct {
    const char* what;
    int episodes;
    int names;
    const char* name;
    bool perReturnedCharacter;  // else per request byte
  } cases[] = {
      {"untyped names", 1000, 4000, "NoSuchField", false},
      {"untyped names as long as a typed one", 1000, 4000, "DGVQ", false},
      {"typed names", 1000, 50, "Id", true},
  };
  for (const auto& c : cases) {
    const std::string small = Request(c.episodes, c.names, c.name);
    const std::string large =
        Request(c.episodes * 8, c.perReturnedCharacter ? c.names : c.names * 8, c.name);
    const auto [smallTime, largeTime] = TimeBoth(small, large);
    ASSERT_GT(smallTime.result, 0u) << c.what;
    ASSERT_GT(largeTime.result, 0u) << c.what;
    const double smallUnits =
        c.perReturnedCharacter ? smallTime.result : static_cast<double>(small.size());
    const double largeUnits =
        c.perReturnedCharacter ? largeTime.result : static_cast<double>(large.size());
    const double growth = (largeTime.seconds / largeUnits) / (smallTime.seconds / smallUnits);
    EXPECT_LT(growth, 5.0) << c.what << ": time per unit grew " << growth << "-fold ("
                           << smallTime.seconds << " s for " << smallUnits << ", "
                           << largeTime.seconds << " s for " << largeUnits << ")";
  }
}

}  // namespace
