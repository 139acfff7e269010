/*
 * Runs the mode over whole spells and compares the outcome as short texts. Reference data is
 * filled first, Prepare takes it in, and Process then checks and groups each episode before it
 * derives the spell's own dominant fields. Most tests go through the fixture's Group; those that
 * need other rules or lists change `data` before Prepare runs. In the texts, "-" stands for a
 * field the record does not have. The last tests cover a grouping cut short, Process running on
 * several threads at once, and a Prepare that fails after an earlier one succeeded.
 */
#include "modes/apc_processor.h"

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "model/field_record_builder.h"
#include "modes/mode_test_data.h"
#include "support/record_dump.h"

namespace kelda {
namespace {

using kelda_test::ErrorsText;
using testing_data::GroupedText;
using Names = std::vector<std::string>;

// The results are dereferenced unchecked, so the getters must return usable pointers to empty
// lists even after a failed Prepare.
void ExpectNoFieldLists(const ApcProcessor& mode) {
  EXPECT_EQ(*mode.OutputSpellFields(), Names{});
  EXPECT_EQ(*mode.OutputEpisodeFields(), Names{});
  EXPECT_EQ(*mode.InputSpellFields(), Names{});
  EXPECT_EQ(*mode.InputEpisodeFields(), Names{});
}

class ApcProcessorTest : public ::testing::Test {
 protected:
  // Only fills the data and leaves Prepare to the test, so that rules and lists can still be
  // changed in between.
  void SetUp() override { testing_data::FillModeData(data); }

  // A spell "S1" of the given episodes, grouped by a freshly prepared mode.
  void Group(std::vector<FieldRecord> episodes) {
    ASSERT_TRUE(mode.Prepare(data));
    spell.fields.SetValue("Id", "S1");
    spell.episodes.assign(episodes.begin(), episodes.end());
    // grouped() tells whether grouping ran to its end, not whether the episodes passed their
    // checks: it is true for spells with failed episodes too.
    EXPECT_TRUE(mode.Process(spell).grouped());
  }

  // Declared before `mode` and therefore destroyed after it, so whatever the mode refers to in
  // this data outlives it.
  ReferenceData data;
  ApcProcessor mode;
  Spell spell;
};

TEST_F(ApcProcessorTest, GroupsEveryEpisodeThenTheSpell) {
  FieldRecord chest = testing_data::ApcEpisode();
  chest.SetList("Diagnosis", {"J181"});
  chest.SetList("Procedure", {"K401"});
  Group({testing_data::ApcEpisode(), chest});

  // Episode: R1 SL02, R2 SL01, R3 SL02; SL01 ranks highest; its NPoC comes
  // from the internal code before it becomes OUT1.
  EXPECT_EQ(GroupedText(spell.episodes[0]),
            "DGVP:A011 DominantServiceLine:OUT1 DominantNpoc:NP01 ServiceLine:[A10,A10,OUT1]");
  // This episode gets no SL01, so only the two SL02 are left and both are written as A10. DGVP is
  // now its procedure, K401.
  EXPECT_EQ(GroupedText(spell.episodes[1]),
            "DGVP:K401 DominantServiceLine:A10 DominantNpoc:NP02 ServiceLine:[A10,A10]");
  // The spell ranks the internal codes by KELDA_dom_sp, where SL02 wins.
  EXPECT_EQ(GroupedText(spell.fields),
            "DGVP:- DominantServiceLine:A10 DominantNpoc:NP02 ServiceLine:-");
  for (const FieldRecord& episode : spell.episodes) {
    EXPECT_TRUE(episode.success);
    EXPECT_EQ(ErrorsText(episode.errors), "");
  }
  EXPECT_TRUE(spell.fields.success);
  EXPECT_EQ(spell.resultRecord, &spell.fields);
}

TEST_F(ApcProcessorTest, FailedEpisodeIsNotGroupedButTakesPartInTheSpell) {
  FieldRecord failed = testing_data::ApcEpisode();
  failed = testing::WithoutValue(failed, "SEX");
  failed.SetList("ServiceLine", {"SL09", "SL01"});
  // Ranks SL09 for the spell, so that a code supplied by the failed episode can win there.
  data.codeLists["KELDA_dom_sp"]["SL09"] = 20;
  Group({testing_data::ApcEpisode(), failed});

  // The supplied list is finished although the episode failed: SL09 and SL01 become Z9 and OUT1,
  // then sort to OUT1, Z9. Nothing is derived for the other fields.
  EXPECT_EQ(GroupedText(spell.episodes[1]),
            "DGVP:- DominantServiceLine:- DominantNpoc:- ServiceLine:[OUT1,Z9]");
  EXPECT_EQ(ErrorsText(spell.episodes[1].errors), "SEX 2 '' [] episode");
  EXPECT_FALSE(spell.episodes[1].success);
  EXPECT_TRUE(spell.episodes[0].success);
  // SL09 wins at spell level and gives Z9 and NP09, which shows that the failed episode's list was
  // taken into account.
  EXPECT_EQ(GroupedText(spell.fields),
            "DGVP:- DominantServiceLine:Z9 DominantNpoc:NP09 ServiceLine:-");
  EXPECT_TRUE(spell.fields.success) << "episode errors do not fail the spell";
}

TEST_F(ApcProcessorTest, FailedEpisodeStillGetsAServiceLineList) {
  FieldRecord failed = testing_data::ApcEpisode();
  failed.SetValue("PROCODET", "");
  Group({failed});
  // The episode supplied no list and was not grouped, yet it ends with an empty list instead of
  // none.
  EXPECT_EQ(GroupedText(spell.episodes[0]),
            "DGVP:- DominantServiceLine:- DominantNpoc:- ServiceLine:[]");
  EXPECT_EQ(GroupedText(spell.fields), "DGVP:- DominantServiceLine: DominantNpoc:- ServiceLine:-");
}

TEST_F(ApcProcessorTest, ErrorsFollowTheCheckOrderAndSpellErrorsDoNotStopGrouping) {
  FieldRecord broken = testing_data::ApcEpisode();
  broken = testing::WithoutValue(broken, "SpellId");
  broken.SetValue("SEX", "9");
  broken = testing::WithoutValue(broken, "PROCODET");
  FieldRecord grouped = testing_data::ApcEpisode();
  grouped.SetValue("SpellId", "");
  // A rule reading a single field the episode lacks reports after the checks.
  testing_data::AddRule(data, "APC", "R4", "ALWAYS", "SL03", "MISSING");
  RuleCondition missing;
  missing.type = ConditionType::DataItemInList;
  missing.dataItem = "REFSOURC";
  // The condition points into `data`, so this list has to stay in place for as long as the rule is
  // in use.
  missing.list = &data.codeLists["Cardiac"];
  data.ruleDefinitions["MISSING"] = {missing};
  ASSERT_TRUE(mode.Prepare(data));
  spell.fields.SetValue("Id", "");
  spell.episodes = {broken, grouped};
  EXPECT_TRUE(mode.Process(spell).grouped());

  // Both episodes carry the spell's Id error. A missing field reports 2 with no value, while a
  // present but refused one reports 3 with that value. SpellId, absent here, adds no error of its
  // own.
  EXPECT_EQ(ErrorsText(spell.episodes[0].errors),
            "Id 2 '' [] spell; SEX 3 '9' [] episode; PROCODET 2 '' [] episode");
  EXPECT_EQ(ErrorsText(spell.episodes[1].errors),
            "Id 2 '' [] spell; REFSOURC 1 'Episode does not contain field: REFSOURC' [] episode");
  // The Id error alone does not keep the second episode from being grouped, but it does leave
  // success false.
  EXPECT_EQ(GroupedText(spell.episodes[1]),
            "DGVP:A011 DominantServiceLine:OUT1 DominantNpoc:NP01 ServiceLine:[A10,A10,OUT1]");
  EXPECT_FALSE(spell.episodes[0].success);
  EXPECT_FALSE(spell.episodes[1].success);
  EXPECT_TRUE(spell.fields.success);
}

TEST_F(ApcProcessorTest, SuppliedValuesStayAheadOfGrouping) {
  FieldRecord supplied = testing_data::ApcEpisode();
  supplied.SetList("Procedure", {"X999"});
  supplied.SetValue("DGVP", "OLD");
  supplied.SetList("ServiceLine", {"SL03"});  // ranks with SL01; the earlier wins
  Group({supplied});
  // The supplied DGVP is kept. The supplied SL03 stands ahead of the codes that the rules append,
  // which is why it wins the tie; it has no output code, so it is sorted under its own name.
  EXPECT_EQ(GroupedText(spell.episodes[0]),
            "DGVP:OLD DominantServiceLine:SL03 DominantNpoc:NP03 ServiceLine:[A10,A10,OUT1,SL03]");
}

TEST_F(ApcProcessorTest, EpisodeWithoutMatchingRulesHasBlankDominant) {
  // Leaves a single rule, which an episode with diagnosis J181 does not meet.
  data.ruleSets.erase("APC");
  testing_data::AddRule(data, "APC", "R2", "ALWAYS", "SL01", "CARDIAC");
  FieldRecord chest = testing_data::ApcEpisode();
  chest.SetList("Diagnosis", {"J181"});
  Group({chest});
  EXPECT_EQ(GroupedText(spell.episodes[0]),
            "DGVP:A011 DominantServiceLine: DominantNpoc:- ServiceLine:[]");
  // Matching no rule is not an error: the episode counts as grouped.
  EXPECT_TRUE(spell.episodes[0].success);
}

TEST_F(ApcProcessorTest, SpellWithoutEpisodes) {
  Group({});
  EXPECT_EQ(GroupedText(spell.fields), "DGVP:- DominantServiceLine: DominantNpoc:- ServiceLine:-");
  EXPECT_TRUE(spell.fields.success);

  // A second spell can go through the same prepared mode without another Prepare.
  Spell failing;
  // An error already on the spell before Process makes it unsuccessful, although grouping itself
  // runs to the end.
  failing.fields.errors.emplace_back("PLUGIN", "earlier problem");
  EXPECT_TRUE(mode.Process(failing).grouped());
  EXPECT_FALSE(failing.fields.success);
  // This spell was given no Id; at() would throw if Process had not created the field.
  EXPECT_EQ(failing.fields.AllValues().at("Id"), "");
}

TEST_F(ApcProcessorTest, GroupsMoreEpisodesThanItsLimit) {
  Group(std::vector<FieldRecord>(90, testing_data::ApcEpisode()));
  ASSERT_EQ(spell.episodes.size(), 90u);
  // The last episode is the one to look at, as it would be left out if grouping stopped early.
  EXPECT_EQ(spell.episodes.back().AllValues().at("DominantServiceLine"), "OUT1");
}

// Grouping ends at the rule that cannot read the position: earlier episodes
// keep their grouping (their service lines not yet converted and sorted),
// the failing one what grouping had done so far, later ones and the spell
// nothing.
TEST_F(ApcProcessorTest, UnreadableTriggerPositionStopsGrouping) {
  // R0 runs ahead of the other rules: the unreadable episode ends without any service line, not
  // even one from R1.
  testing_data::AddRule(data, "APC", "R0", "ALWAYS", "SL09", "TRIGGER");
  FieldRecord unreadable = testing_data::ApcEpisode();
  unreadable.SetValue("GateTriggerField", "Procedure");
  // 99999999999 is above 2147483647, the largest 32-bit int, so it cannot be converted. Process
  // reports this through its result and does not throw.
  unreadable.SetValue("GateTriggerPos", "99999999999");
  ASSERT_TRUE(mode.Prepare(data));
  spell.episodes = {testing_data::ApcEpisode(), unreadable, testing_data::ApcEpisode()};
  // With this trigger field R0 neither stops the episode nor matches it: SL09 is missing from its
  // list below.
  spell.episodes[0].SetValue("GateTriggerField", "Diagnosis");

  const GroupingResult result = mode.Process(spell);
  EXPECT_FALSE(result.grouped());
  EXPECT_STREQ(result.stopReason(), "stoi argument out of range");
  // The dominant code is converted as each episode is grouped, the list only later for the whole
  // spell. Hence OUT1 stands next to internal codes still in rule order.
  EXPECT_EQ(GroupedText(spell.episodes[0]),
            "DGVP:A011 DominantServiceLine:OUT1 DominantNpoc:NP01 ServiceLine:[SL02,SL01,SL02]");
  EXPECT_TRUE(spell.episodes[0].success);
  EXPECT_EQ(GroupedText(spell.episodes[1]),
            "DGVP:A011 DominantServiceLine:- DominantNpoc:- ServiceLine:-");
  EXPECT_FALSE(spell.episodes[1].success);
  EXPECT_EQ(*spell.episodes[1].FindValue("GateTriggerPos"), "99999999999");
  EXPECT_EQ(GroupedText(spell.episodes[2]),
            "DGVP:- DominantServiceLine:- DominantNpoc:- ServiceLine:-");
  EXPECT_EQ(GroupedText(spell.fields), "DGVP:- DominantServiceLine:- DominantNpoc:- ServiceLine:-");
  EXPECT_FALSE(spell.fields.success);
}

TEST_F(ApcProcessorTest, ProcessRunsOnManyThreadsAtOnce) {
  // Prepares the mode before a thread starts, and gives the single-threaded result that the others
  // must match.
  Group({testing_data::ApcEpisode(), testing_data::ApcEpisode()});
  const std::string expected = GroupedText(spell.episodes[1]) + GroupedText(spell.fields);
  // Sized in advance, so the references handed to the threads stay valid and each thread writes to
  // its own element.
  std::vector<std::string> results(4);
  std::vector<std::thread> threads;
  for (std::string& result : results) {
    threads.emplace_back([this, &result] {
      for (int round = 0; round < 50; ++round) {
        // Each round has its own spell; the threads share nothing but the prepared mode.
        Spell own;
        own.fields.SetValue("Id", "S1");
        own.episodes = {testing_data::ApcEpisode(), testing_data::ApcEpisode()};
        mode.Process(own);
        result = GroupedText(own.episodes[1]) + GroupedText(own.fields);
      }
    });
  }
  // Joining first makes the results complete and visible to this thread before they are read.
  for (std::thread& thread : threads) thread.join();
  for (const std::string& result : results) EXPECT_EQ(result, expected);
}

TEST_F(ApcProcessorTest, FailedPrepareDropsEveryEarlierReference) {
  auto first = std::make_unique<ReferenceData>();
  testing_data::FillModeData(*first);
  ASSERT_TRUE(mode.Prepare(*first));
  // Without this list Prepare fails. The SEX list is changed as well, so that old and new data
  // judge the value "9" differently.
  data.codeLists.erase("KELDA_dom");
  data.validationLists["SEX"] = {"9"};
  EXPECT_FALSE(mode.Prepare(data));
  first.reset();  // nothing may still point into it
  ExpectNoFieldLists(mode);

  FieldRecord episode = testing_data::ApcEpisode();
  episode.SetValue("SEX", "9");
  spell.episodes = {episode};
  EXPECT_TRUE(mode.Process(spell).grouped());
  // DGVP and the rules still work after the failed Prepare, now from the new data. No dominant
  // line is picked and the codes stay internal and unsorted.
  EXPECT_EQ(GroupedText(spell.episodes[0]),
            "DGVP:A011 DominantServiceLine:- DominantNpoc:- ServiceLine:[SL02,SL01,SL02]");
  // The first data refuses SEX "9", so an episode without errors shows that its lists are no
  // longer consulted.
  EXPECT_TRUE(spell.episodes[0].errors.empty());
}

}  // namespace
}  // namespace kelda
