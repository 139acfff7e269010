/*
 * Checks how plug-in responses become counts and how the counts become the text and JSON reports.
 * Count parses one response and passes it to GroupSummary::CountResponse; Sample does so for two
 * summaries and merges them, so tests that start from it cover Merge as well. Context gives the
 * fixed facts about a run that the reports print beside the counts. The values kept per error are
 * tested apart from responses, with far more distinct values than are kept.
 */
#include "group_summary.h"

#include <string>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "group_run_summary.h"

namespace kelda_tool {
namespace {

void Count(GroupSummary& summary, const char* response, const char* mode) {
  rapidjson::Document document;
  document.Parse(response);
  // Leaves this function only: a response that does not parse fails the test and is not counted,
  // while the caller goes on.
  ASSERT_FALSE(document.HasParseError()) << response;
  summary.CountResponse(document, mode);
}

// Responses in the plug-in's shapes: APC with its spell-level fields, NAC
// whose first episode stands for the spell, "{}", an unknown mode.
GroupSummary Sample() {
  GroupSummary first;
  Count(first,
        R"({"Success":true,"Id":"S1","DominantNpoc":"A","DominantServiceLine":"01A","Episodes":[)"
        R"({"Id":"E1","Success":true,"DominantServiceLine":"01A","ServiceLine":["01A"]},)"
        R"({"Id":"E2","Success":false,"Errors":[)"
        R"({"Field":"MAINSPEF","Message":"is invalid","Value":"300","Index":""},)"
        R"({"Field":"MAINSPEF","Message":"is invalid","Value":"999","Index":""}]}]})",
        "APC");
  Count(first,
        R"({"Success":true,"Id":"S2","DominantServiceLine":"","Episodes":[)"
        R"({"Id":"E3","Success":true,"DominantServiceLine":"","ServiceLine":[]}]})",
        "APC");
  // The second half repeats an error value and a mode of the first, so that merging has to add to
  // existing entries as well as bring in new ones.
  GroupSummary second;
  Count(second,
        R"({"Success":true,"Id":"S3","Episodes":[)"
        R"({"Id":"E4","Success":true,"DominantNpoc":"B","DominantServiceLine":"NCB04C"}]})",
        "NAC");
  Count(second, "{}", "");
  Count(second,
        R"({"Success":false,"Errors":[{"Field":"PLUGIN","Message":"Unknown"}],)"
        R"("Episodes":[{"Id":"E5","Success":false}]})",
        "apc");
  Count(second,
        R"({"Success":true,"Id":"S4","DominantServiceLine":"","Episodes":[)"
        R"({"Id":"E6","Success":false,"Errors":[)"
        R"({"Field":"MAINSPEF","Message":"is invalid","Value":"300","Index":""}]}]})",
        "APC");
  // MAINSPEF with value 300 occurs once in each half and must come to 2; APC has two spells here
  // and one there and must come to 3.
  first.Merge(second);
  return first;
}

TEST(GroupSummary, CountsPerModeFailingEpisodesServiceLinesAndErrorValues) {
  const GroupSummary summary = Sample();
  // Six responses give five spells: {} is counted as an invalid request and an input problem
  // instead, and adds no mode.
  EXPECT_EQ(summary.spells, 5u);
  EXPECT_EQ(summary.episodes, 6u);
  EXPECT_EQ(summary.invalidRequests, 1u);
  EXPECT_EQ(summary.inputProblems, 1u);
  EXPECT_EQ(summary.spellsNotSuccessful, 1u);
  // S1, S4 and the apc spell. S1 counts although its first episode succeeded and the spell itself
  // says success.
  EXPECT_EQ(summary.spellsWithFailingEpisode, 3u);
  // S2, S4 and the ungrouped one; S1 and the NAC spell have a service line.
  EXPECT_EQ(summary.spellsWithoutServiceLine, 3u);
  // E2 and E6. E5 fails too but has no errors of its own, as the PLUGIN error belongs to its
  // spell. E2 has two errors and counts once.
  EXPECT_EQ(summary.episodesWithErrors, 2u);
  EXPECT_EQ(summary.modes.at("APC").spells, 3u);
  EXPECT_EQ(summary.modes.at("APC").episodes, 4u);
  EXPECT_EQ(summary.modes.at("NAC").spells, 1u);
  // Modes are kept as written, so apc is not added to APC.
  EXPECT_EQ(summary.modes.at("apc").spells, 1u);
  EXPECT_EQ(summary.errors.at("MAINSPEF\tis invalid"), 3u);
  EXPECT_EQ(summary.errorValues.at("MAINSPEF\tis invalid").counts.at("300"), 2u);
  EXPECT_EQ(summary.spellsByServiceLine.at("01A"), 1u);
  EXPECT_EQ(summary.spellsByServiceLine.at("NCB04C"), 1u);
  // Spells without a service line are held under the empty name, which the text report shows as
  // (none).
  EXPECT_EQ(summary.spellsByServiceLine.at(""), 3u);
  EXPECT_EQ(summary.spellsByNpoc.at("A"), 1u);
  EXPECT_EQ(summary.spellsByNpoc.at("B"), 1u);
  EXPECT_EQ(summary.spellsByNpoc.at(""), 3u);
}

RunContext Context() {
  RunContext run;
  // A size of -1 means that none is known: the text then leaves out the bytes and the JSON has
  // null.
  run.inputs = {{"spells.jsonl", 123456}, {"<stdin>", -1}};
  run.dataFolder = "data/";
  run.keySource = "the default data key";
  run.release.sha256 = std::string(64, 'f');
  run.toolVersion = "kelda 1.1.0 (plug-in KELDA_2223 1.1)";
  run.packageVersion = "1.1.0";
  run.pluginName = "KELDA_2223";
  run.pluginVersionMajor = 1;
  run.pluginVersionMinor = 1;
  // With the 5 spells of Sample this is 2.5 a second, which the text rounds to 3 and the JSON
  // keeps.
  run.elapsedSeconds = 2.0;
  run.warnings = {"ValidationLists.csv.enc stopped at line 151 of 300"};
  return run;
}

TEST(SummaryText, ReportsWhatMadeTheFiguresAndEndsWithTheRate) {
  EXPECT_EQ(SummaryText(Sample(), Context()),
            "inputs: spells.jsonl (123,456 bytes), <stdin>\n"
            "data: data/ (the default data key), release " +
                std::string(64, 'f') +
                " (SHA-256 of the six files)\n"
                "kelda 1.1.0 (plug-in KELDA_2223 1.1)\n"
                "warning: ValidationLists.csv.enc stopped at line 151 of 300\n"
                "spells: 5, episodes: 6 (APC: 3 spells, 4 episodes; NAC: 1 spell, 1 episode; "
                "apc: 1 spell, 1 episode)\n"
                "spells with a failing episode: 3 (60.0%)\n"
                "spells with no service line: 3 (60.0%)\n"
                "spells not successful: 1\n"
                "episodes that failed validation: 2\n"
                "input problems: 1 (1 invalid requests)\n"
                "errors by field and message, with the most frequent values:\n"
                "  3  MAINSPEF: is invalid  (\"300\" 2, \"999\" 1)\n"
                "  1  PLUGIN: Unknown  (\"\" 1)\n"
                "spells per dominant service line:\n"
                "  3  (none)\n"
                "  1  01A\n"
                "  1  NCB04C\n"
                "spells per NPoC:\n"
                "  3  (none)\n"
                "  1  A\n"
                "  1  B\n"
                "5 spells in 2.0 s (3 spells/s)\n");
  GroupSummary many;
  many.spells = 3000000;
  RunContext run = Context();
  // 3,000,000 / 5.9 is 508,474.6, so the expected 508,475 shows rounding to nearest as well as the
  // grouping of digits.
  run.elapsedSeconds = 5.9;
  const std::string text = SummaryText(many, run);
  // The text ends in a line feed, so the search starts before it and finds the one that closes the
  // line above; what follows is the last line.
  EXPECT_EQ(text.substr(text.rfind('\n', text.size() - 2) + 1),
            "3,000,000 spells in 5.9 s (508,475 spells/s)\n");
}

TEST(SummaryText, NamesTheTwentyCommonestServiceLinesOnly) {
  GroupSummary summary;
  for (int line = 0; line < 25; ++line) {
    // Counts run from 1 for SL100 to 25 for SL124, with no ties, so the order is certain.
    summary.spellsByServiceLine["SL" + std::to_string(100 + line)] =
        static_cast<std::uint64_t>(line) + 1;
  }
  const std::string text = SummaryText(summary, Context());
  EXPECT_NE(text.find("  25  SL124\n"), std::string::npos);
  // The twentieth from the top has count 6. SL104 with 5 is the first left out, and it and the
  // four below it are the "5 more".
  EXPECT_NE(text.find("  6  SL105\n"), std::string::npos);
  EXPECT_EQ(text.find("SL104"), std::string::npos);
  EXPECT_NE(text.find("  (5 more; --summary FILE lists them all)\n"), std::string::npos);
  rapidjson::Document json;
  json.Parse(SummaryJson(summary, Context()).c_str());
  ASSERT_FALSE(json.HasParseError());
  // The limit of twenty is for the text alone; the JSON has all 25.
  EXPECT_EQ(json["spellsByDominantServiceLine"].MemberCount(), 25u);
}

// Every key is camelCase, except those that are data (service lines,
// NPoCs, modes).
void ExpectCamelCase(const rapidjson::Value& value, const std::string& path) {
  // Elements of an array share one path, ending in []. The path serves only to show in a failure
  // where the key was.
  if (value.IsArray()) {
    for (const auto& element : value.GetArray()) ExpectCamelCase(element, path + "[]");
    return;
  }
  if (!value.IsObject()) return;
  for (const auto& member : value.GetObject()) {
    const std::string key = member.name.GetString();
    std::string at = path;
    at += "." + key;
    EXPECT_TRUE(!key.empty() && key[0] >= 'a' && key[0] <= 'z' &&
                key.find_first_of("_- ") == std::string::npos)
        << at;
    // Comes after the check, so these three names are themselves tested and only what lies beneath
    // them is passed over.
    if (key == "spellsByDominantServiceLine" || key == "spellsByNpoc" || key == "modes") continue;
    ExpectCamelCase(member.value, at);
  }
}

TEST(SummaryJson, IsVersionedWithCamelCaseKeys) {
  rapidjson::Document json;
  json.Parse(SummaryJson(Sample(), Context()).c_str());
  ASSERT_FALSE(json.HasParseError());
  EXPECT_EQ(json["summaryVersion"].GetInt(), kSummaryVersion);
  EXPECT_STREQ(json["tool"]["version"].GetString(), "1.1.0");
  EXPECT_EQ(json["inputs"][0]["bytes"].GetInt64(), 123456);
  EXPECT_TRUE(json["inputs"][1]["bytes"].IsNull());
  EXPECT_EQ(json["modes"]["APC"]["episodes"].GetUint64(), 4u);
  // A fraction and not a percentage: 3 of 5 spells is 0.6 here and 60.0% in the text.
  EXPECT_DOUBLE_EQ(json["spellsWithFailingEpisodeShare"].GetDouble(), 0.6);
  // Both lists begin with the most frequent: MAINSPEF has 3 errors against 1 for PLUGIN, and 300
  // occurs twice against once for 999.
  EXPECT_STREQ(json["errors"][0]["topValues"][0]["value"].GetString(), "300");
  EXPECT_DOUBLE_EQ(json["spellsPerSecond"].GetDouble(), 2.5);
  ExpectCamelCase(json, "");
}

TEST(ErrorValues, KeepsTheFrequentValuesOfMillionsThatAreDistinct) {
  GroupSummary::ErrorValues values;
  // FREQUENT comes first and never again, so its entry has to survive each later cut while 50,000
  // values seen once pass through.
  for (int i = 0; i < 100; ++i) values.Add("FREQUENT", 1);
  for (int i = 0; i < 50000; ++i) values.Add("rare" + std::to_string(i), 1);
  // The bound holds whatever the number of distinct values, which keeps memory limited on large
  // runs.
  EXPECT_LE(values.counts.size(), 2 * GroupSummary::ErrorValues::kKept);
  EXPECT_TRUE(values.approximate);
  // Once approximate is set, a count need not be exact; the test accepts one above the true 100
  // but none below it.
  EXPECT_GE(values.counts.at("FREQUENT"), 100u);
}

}  // namespace
}  // namespace kelda_tool
