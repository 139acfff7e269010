/*
 * Pins how the dominant service line is picked, first within one episode and then across all
 * episodes of a spell. Both choosers follow the same path: Prepare takes a ranked code list from
 * the reference data, ChooseDominant reads "ServiceLine" and writes "DominantServiceLine" only
 * when a code wins, and Reset undoes Prepare. The episode chooser ranks by "KELDA_dom" and writes
 * to the episode, while the spell chooser ranks by "KELDA_dom_sp" and writes to the spell's own
 * fields. A call that chooses nothing returns false and leaves a supplied value as it was.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "modes/episode_dominance.h"
#include "modes/spell_dominance.h"

namespace kelda {
namespace {

// Maps an absent field to "-", so that the tables can tell it from a field that is present but
// empty. The pointer belongs to the stored value, so use it before the record changes.
const char* DominantOf(const FieldRecord& record) {
  const FieldValue* value = record.FindValue("DominantServiceLine");
  return value == nullptr ? "-" : value->c_str();
}

// The list has to be present but may be empty: Prepare fails while only "KELDA_dom_sp" exists and
// succeeds once "KELDA_dom" is added with no codes.
TEST(EpisodeDominance, PrepareNeedsKeldaDom) {
  ReferenceData data;
  data.codeLists["KELDA_dom_sp"] = {};
  EpisodeDominance dominance;
  EXPECT_FALSE(dominance.Prepare(data));
  data.codeLists["KELDA_dom"] = {};
  EXPECT_TRUE(dominance.Prepare(data));
}

TEST(EpisodeDominance, ChoosesTheFirstServiceLineOfHighestRank) {
  ReferenceData data;
  // A code must rank above -1 to win, so Z with 0 can be chosen while M and N cannot. B and C tie
  // at 7, which leaves the order in the episode to decide: A, B, C gives B, and C, B, A gives C.
  // Codes match by exact case, so "a" counts as unknown.
  data.codeLists["KELDA_dom"] = {{"A", 3}, {"B", 7}, {"C", 7}, {"M", -1}, {"N", -9}, {"Z", 0}};
  data.codeLists["KELDA_dom_sp"] = {{"M", 50}};  // never consulted here
  EpisodeDominance dominance;
  ASSERT_TRUE(dominance.Prepare(data));
  struct Case {
    std::vector<std::string> serviceLines;
    const char* supplied;  // "DominantServiceLine" in the request, or null
    bool chosen;
    const char* dominant;
  };
  const Case cases[] = {
      {{"A", "B", "C"}, nullptr, true, "B"},
      {{"C", "B", "A"}, nullptr, true, "C"},
      {{"Z"}, nullptr, true, "Z"},
      {{"M"}, nullptr, false, "-"},
      {{"M", "N", "unknown"}, "KEPT", false, "KEPT"},
      {{"a", "A"}, nullptr, true, "A"},
      {{}, nullptr, false, "-"},
  };
  for (const Case& c : cases) {
    FieldRecord episode;
    episode.SetList("ServiceLine", c.serviceLines);
    if (c.supplied != nullptr) episode.SetValue("DominantServiceLine", c.supplied);
    EXPECT_EQ(dominance.ChooseDominant(episode), c.chosen)
        << ::testing::PrintToString(c.serviceLines);
    EXPECT_STREQ(DominantOf(episode), c.dominant) << ::testing::PrintToString(c.serviceLines);
  }
}

TEST(EpisodeDominance, AbsentListChoosesNothingAndCreatesNothing) {
  ReferenceData data;
  data.codeLists["KELDA_dom"] = {{"A", 3}};
  EpisodeDominance dominance;
  ASSERT_TRUE(dominance.Prepare(data));
  FieldRecord episode;
  EXPECT_FALSE(dominance.ChooseDominant(episode));
  EXPECT_TRUE(episode.AllValues().empty());
  EXPECT_TRUE(episode.AllLists().empty());
}

TEST(EpisodeDominance, DoesNothingUnprepared) {
  ReferenceData data;
  data.codeLists["KELDA_dom"] = {{"A", 3}};
  EpisodeDominance dominance;
  FieldRecord episode;
  episode.SetList("ServiceLine", {"A"});
  EXPECT_FALSE(dominance.ChooseDominant(episode));
  ASSERT_TRUE(dominance.Prepare(data));
  // Prepare succeeded just before, so the refusal that follows comes from Reset and not from
  // missing data.
  dominance.Reset();
  EXPECT_FALSE(dominance.ChooseDominant(episode));
  EXPECT_STREQ(DominantOf(episode), "-");
}

TEST(SpellDominance, ChoosesAcrossEpisodesWithItsOwnRanks) {
  ReferenceData data;
  data.codeLists["KELDA_dom"] = {{"A", 100}};  // never consulted here
  data.codeLists["KELDA_dom_sp"] = {{"A", 1}, {"B", 4}, {"C", 4}, {"M", -1}};
  SpellDominance dominance;
  EXPECT_FALSE(dominance.Prepare(ReferenceData{}));
  ASSERT_TRUE(dominance.Prepare(data));
  struct Case {
    const char* name;
    std::vector<std::vector<std::string>> episodes;  // {"-"}: no list
    bool chosen;
    const char* dominant;
  };
  // In the first row C (4) beats A (1), and B in the last episode only equals 4, so the earlier C
  // stays. In the second row B is met before C for the same reason.
  const Case cases[] = {
      {"highest rank over all episodes", {{"A"}, {"C", "A"}, {"B"}}, true, "C"},
      {"earlier episode wins a tie", {{"A", "B"}, {"C"}}, true, "B"},
      {"episode without a list takes no part", {{"-"}, {"A"}}, true, "A"},
      {"rank -1 never wins", {{"M"}, {"unknown"}}, false, "-"},
      {"no lists at all", {{"-"}}, false, "-"},
  };
  for (const Case& c : cases) {
    Spell spell;
    for (const auto& serviceLines : c.episodes) {
      // The episode is added even for {"-"}; only its list is left out, which differs from an
      // episode with an empty list.
      spell.episodes.emplace_back();
      if (serviceLines != std::vector<std::string>{"-"}) {
        spell.episodes.back().SetList("ServiceLine", serviceLines);
      }
    }
    EXPECT_EQ(dominance.ChooseDominant(spell), c.chosen) << c.name;
    EXPECT_STREQ(DominantOf(spell.fields), c.dominant) << c.name;
    // The winner is written to the spell alone, so no episode may gain the field.
    for (const FieldRecord& episode : spell.episodes) {
      EXPECT_EQ(episode.FindValue("DominantServiceLine"), nullptr) << c.name;
    }
    EXPECT_EQ(spell.episodes.front().FindList("ServiceLine") != nullptr,
              c.episodes.front() != std::vector<std::string>{"-"})
        << c.name << ": lists are read without creating them";
  }
}

TEST(SpellDominance, SpellWithoutEpisodesKeepsItsFields) {
  ReferenceData data;
  data.codeLists["KELDA_dom_sp"] = {{"A", 1}};
  SpellDominance dominance;
  ASSERT_TRUE(dominance.Prepare(data));
  Spell spell;
  spell.fields.SetValue("DominantServiceLine", "GIVEN");
  EXPECT_FALSE(dominance.ChooseDominant(spell));
  EXPECT_STREQ(DominantOf(spell.fields), "GIVEN");

  dominance.Reset();
  // A ranks 1 and would replace "GIVEN" if the chooser were still prepared, so the unchanged value
  // shows that Reset took effect.
  spell.episodes.emplace_back();
  spell.episodes.back().SetList("ServiceLine", {"A"});
  EXPECT_FALSE(dominance.ChooseDominant(spell));
  EXPECT_STREQ(DominantOf(spell.fields), "GIVEN");
}

}  // namespace
}  // namespace kelda
