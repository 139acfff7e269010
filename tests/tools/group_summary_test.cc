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

// The responses are in the real plug-in's layouts.
TEST(GroupSummary, CountsSpellsEpisodesErrorsAndDominantServiceLines) {
  GroupSummary first;
  Count(first, R"({"Success":true,"Id":"S1","DominantNpoc":"A","DominantServiceLine":"01A",)"
               R"("Episodes":[{"Id":"E1","Success":true,"DominantNpoc":"A",)"
               R"("DominantServiceLine":"01A","ServiceLine":["01A"]},{"Id":"E2","Success":false,)"
               R"("Errors":[{"Field":"Age","Message":"is blank","Value":"","Index":""},)"
               R"({"Field":"Diagnosis","Message":"is invalid","Value":"X","Index":"0"}],)"
               R"("ServiceLine":[]}]})");
  // NAC: no spell-level service line; the first episode stands for the spell.
  Count(first, R"({"Success":true,"Id":"S2","Episodes":[{"Id":"E3","Success":true,)"
               R"("DominantNpoc":"A","DominantServiceLine":"NCB01A"}]})");
  GroupSummary second;
  Count(second, "{}");
  Count(second, R"({"Success":false,"Errors":[{"Field":"PLUGIN","Message":"Unknown grouping )"
                R"(method, please use APC/NAC","Value":"","Index":"","Section":"episode"}],)"
                R"("Episodes":[{"Id":"E4","Success":false}]})");
  Count(second, R"({"Success":false,"Id":"S5","Episodes":[{"Id":"E5","Success":false,)"
                R"("Errors":[{"Field":"Age","Message":"is blank","Value":"","Index":""}]},)"
                R"({"Id":"E6","Success":false}]})");
  first.Merge(second);

  EXPECT_EQ(first.spells, 4u);
  EXPECT_EQ(first.episodes, 6u);
  EXPECT_EQ(first.episodesWithErrors, 2u);
  EXPECT_EQ(first.spellsNotSuccessful, 2u);
  EXPECT_EQ(first.invalidRequests, 1u);
  EXPECT_EQ(first.inputProblems, 1u);
  EXPECT_EQ(first.errors.at("Age\tis blank"), 2u);
  EXPECT_EQ(first.errors.at("PLUGIN\tUnknown grouping method, please use APC/NAC"), 1u);
  EXPECT_EQ(first.spellsByServiceLine.at("01A"), 1u);
  EXPECT_EQ(first.spellsByServiceLine.at("NCB01A"), 1u);
  EXPECT_EQ(first.spellsByServiceLine.at(""), 2u);
  EXPECT_EQ(first.Text(),
            "spells: 4\n"
            "episodes: 6\n"
            "spells not successful: 2\n"
            "episodes that failed validation: 2\n"
            "input problems: 1 (1 invalid requests)\n"
            "errors by field and message:\n"
            "  2  Age: is blank\n"
            "  1  Diagnosis: is invalid\n"
            "  1  PLUGIN: Unknown grouping method, please use APC/NAC\n"
            "spells per dominant service line:\n"
            "  2  (none)\n"
            "  1  01A\n"
            "  1  NCB01A\n");
}

TEST(GroupSummary, TextNamesTheTwentyCommonestServiceLinesOnly) {
  GroupSummary summary;
  for (int line = 0; line < 25; ++line) {
    summary.spellsByServiceLine["SL" + std::to_string(100 + line)] =
        static_cast<std::uint64_t>(line) + 1;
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
