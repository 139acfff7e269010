#include "group_summary.h"

#include <string>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

namespace kelda_tool {
namespace {

void Count(GroupSummary& summary, const char* response) {
  rapidjson::Document document;
  document.Parse(response);
  ASSERT_FALSE(document.HasParseError()) << response;
  summary.CountResponse(document);
}

TEST(GroupSummary, CountsSpellsEpisodesErrorsAndDominantServiceLines) {
  GroupSummary first;
  Count(first, R"({"Success":true,"Id":"S1","DominantServiceLine":"01A","Episodes":[)"
               R"({"Id":"E1","Success":true},{"Id":"E2","Success":false,"Errors":[)"
               R"({"Field":"Age","Message":"is blank"},{"Field":"Age","Message":"is blank"}]}]})");
  // NAC: the first episode stands for the spell.
  Count(first,
        R"({"Success":true,"Id":"S2","Episodes":[{"Id":"E3","DominantServiceLine":"NCB2"}]})");
  GroupSummary second;
  Count(second, "{}");
  Count(second,
        R"({"Success":false,"Errors":[{"Field":"PLUGIN","Message":"Unknown"}],"Episodes":[]})");
  first.Merge(second);

  EXPECT_EQ(first.spells, 3u);
  EXPECT_EQ(first.episodes, 3u);
  EXPECT_EQ(first.episodesWithErrors, 1u);
  EXPECT_EQ(first.spellsNotSuccessful, 1u);
  EXPECT_EQ(first.invalidRequests, 1u);
  EXPECT_EQ(first.inputProblems, 1u);
  EXPECT_EQ(first.errors.at("Age\tis blank"), 2u);
  EXPECT_EQ(first.errors.at("PLUGIN\tUnknown"), 1u);
  EXPECT_EQ(first.spellsByServiceLine.at("01A"), 1u);
  EXPECT_EQ(first.spellsByServiceLine.at("NCB2"), 1u);
  EXPECT_EQ(first.spellsByServiceLine.at(""), 1u);
  EXPECT_EQ(first.Text(),
            "spells: 3\n"
            "episodes: 3\n"
            "spells not successful: 1\n"
            "episodes that failed validation: 1\n"
            "input problems: 1 (1 invalid requests)\n"
            "errors by field and message:\n"
            "  2  Age: is blank\n"
            "  1  PLUGIN: Unknown\n"
            "spells per dominant service line:\n"
            "  1  (none)\n"
            "  1  01A\n"
            "  1  NCB2\n");
}

TEST(GroupSummary, TextNamesTheTwentyCommonestServiceLinesOnly) {
  GroupSummary summary;
  for (int line = 0; line < 25; ++line) {
    summary.spellsByServiceLine["SL" + std::to_string(100 + line)] =
        static_cast<std::uint64_t>(line + 1);
  }
  std::string text = summary.Text();
  EXPECT_NE(text.find("  25  SL124\n"), std::string::npos);
  EXPECT_NE(text.find("  6  SL105\n"), std::string::npos);
  EXPECT_EQ(text.find("SL104"), std::string::npos);
  EXPECT_NE(text.find("  (5 more service lines; --summary FILE lists them all)\n"),
            std::string::npos);
  rapidjson::Document json;
  json.Parse(summary.Json().c_str());
  ASSERT_FALSE(json.HasParseError());
  EXPECT_EQ(json["spellsByDominantServiceLine"].MemberCount(), 25u);
}

}  // namespace
}  // namespace kelda_tool
