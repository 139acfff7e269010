/*
 * Runs whole spells through the NAC mode and checks what it writes and which record it names as
 * the result. Prepare comes first; Process then validates the first episode, derives its DGVP,
 * applies the NAC rules, picks the dominant service line and maps the codes for output. The
 * grouped() flag says that the mode dealt with the spell, whereas success on the episode says that
 * its data passed. When a spell is declined or grouping stops, the result record is the spell's
 * own fields.
 */
#include "modes/nac_processor.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/field_record_builder.h"
#include "modes/mode_test_data.h"
#include "support/record_dump.h"

namespace kelda {
namespace {

using kelda_test::ErrorsText;
using testing_data::GroupedText;

// The data is a member because the tests change it before Prepare, and its rules point into it, so
// it must live as long as the mode uses them.
class NacProcessorTest : public ::testing::Test {
 protected:
  void SetUp() override { testing_data::FillModeData(data); }

  ReferenceData data;
  NacProcessor mode;
  Spell spell;
};

TEST_F(NacProcessorTest, GroupsOnlyTheFirstEpisodeWhichStandsForTheSpell) {
  ASSERT_TRUE(mode.Prepare(data));
  FieldRecord first = testing_data::NacEpisode();
  // I10 satisfies N10 and J181 satisfies N2, so both rules give a service line and their order
  // matters.
  first.SetList("Diagnosis", {"I10", "J181"});
  FieldRecord second = testing_data::NacEpisode();
  spell.episodes = {first, second};

  EXPECT_TRUE(mode.Process(spell).grouped());

  // N10 gives SL02 before N2 gives SL01, although SL01 ranks higher: the
  // first in key order is dominant. NPoC from SL02, output from NCBSL02.
  EXPECT_EQ(GroupedText(spell.episodes[0]),
            "DGVP:A011 DominantServiceLine:NCB-OUT2 DominantNpoc:NP02 ServiceLine:[A10,OUT1]");
  EXPECT_TRUE(spell.episodes[0].success);
  EXPECT_EQ(spell.resultRecord, &spell.episodes[0]);

  // Later episodes are neither checked nor grouped, so they keep exactly their input and report no
  // errors.
  EXPECT_EQ(spell.episodes[1].AllValues(), second.AllValues());
  EXPECT_EQ(spell.episodes[1].AllLists(), second.AllLists());
  EXPECT_TRUE(spell.episodes[1].errors.empty());
  EXPECT_FALSE(spell.episodes[1].success);

  EXPECT_TRUE(spell.fields.AllValues().empty());
  EXPECT_FALSE(spell.fields.success);
}

// The NPoC is looked up by the internal code, then "NCB" is put in front and the result is mapped
// for output. SL02 gives NP02, becomes NCBSL02 and leaves as NCB-OUT2; SL01 becomes NCBSL01, which
// has no mapping and is output as it stands.
TEST_F(NacProcessorTest, DominantServiceLineGetsThePrefix) {
  struct Case {
    const char* name;
    std::function<void(FieldRecord&)> change;
    const char* grouped;
  };
  // The last row shows two orders. Supplied SL03 precedes the matched SL02 and so becomes
  // dominant, yet the output list is sorted after mapping, which puts A10 before SL03.
  const Case cases[] = {
      {"prefixed code with an output code", [](FieldRecord&) {},
       "DGVP:A011 DominantServiceLine:NCB-OUT2 DominantNpoc:NP02 ServiceLine:[A10]"},
      {"prefixed code without an output code",
       [](FieldRecord& e) { e.SetList("Diagnosis", {"J181"}); },
       "DGVP:A011 DominantServiceLine:NCBSL01 DominantNpoc:NP01 ServiceLine:[OUT1]"},
      {"no rule matched, no diagnosis",
       [](FieldRecord& e) { e = testing::WithoutList(e, "Diagnosis"); },
       "DGVP:A011 DominantServiceLine: DominantNpoc:- ServiceLine:[]"},
      {"supplied dominant kept and prefixed",
       [](FieldRecord& e) {
         // Without a diagnosis neither NAC rule matches, so the supplied SL09 is the only source
         // of a dominant code.
         e = testing::WithoutList(e, "Diagnosis");
         e.SetValue("DominantServiceLine", "SL09");
       },
       "DGVP:A011 DominantServiceLine:NCBSL09 DominantNpoc:NP09 ServiceLine:[]"},
      {"supplied service lines come first",
       [](FieldRecord& e) { e.SetList("ServiceLine", {"SL03"}); },
       "DGVP:A011 DominantServiceLine:NCB-OUT3 DominantNpoc:NP03 ServiceLine:[A10,SL03]"},
  };
  ASSERT_TRUE(mode.Prepare(data));
  for (const Case& c : cases) {
    Spell one;
    one.episodes = {testing_data::NacEpisode()};
    c.change(one.episodes[0]);
    EXPECT_TRUE(mode.Process(one).grouped()) << c.name;
    EXPECT_EQ(GroupedText(one.episodes[0]), c.grouped) << c.name;
    EXPECT_TRUE(one.episodes[0].success) << c.name;
  }
}

TEST_F(NacProcessorTest, FailedCheckStillStandsForTheSpell) {
  ASSERT_TRUE(mode.Prepare(data));
  FieldRecord failed = testing_data::NacEpisode();
  failed = testing::WithoutValue(failed, "PROCODET");
  spell.episodes = {failed};
  // A failed check still counts as grouped: the episode remains the result record and carries the
  // error, with no grouping fields written.
  EXPECT_TRUE(mode.Process(spell).grouped());
  EXPECT_EQ(GroupedText(spell.episodes[0]),
            "DGVP:- DominantServiceLine:- DominantNpoc:- ServiceLine:-");
  EXPECT_EQ(ErrorsText(spell.episodes[0].errors), "PROCODET 2 '' [] episode");
  EXPECT_FALSE(spell.episodes[0].success);
  EXPECT_EQ(spell.resultRecord, &spell.episodes[0]);
}

TEST_F(NacProcessorTest, SpellWithoutEpisodesIsDeclined) {
  ASSERT_TRUE(mode.Prepare(data));
  spell.fields.SetValue("Id", "S1");
  const GroupingResult result = mode.Process(spell);
  EXPECT_FALSE(result.grouped());
  // A null reason marks a spell that was declined, as opposed to one whose grouping was stopped by
  // an error.
  EXPECT_EQ(result.stopReason(), nullptr);
  EXPECT_EQ(spell.resultRecord, &spell.fields);
  EXPECT_EQ(spell.fields.valueCount(), 1u);
  EXPECT_TRUE(spell.fields.AllLists().empty());
  EXPECT_FALSE(spell.fields.success);
}

TEST_F(NacProcessorTest, UnreadableTriggerPositionStopsGrouping) {
  // "N0" sorts before "N10", and its TRIGGER condition needs a numeric trigger position to find
  // the next procedure.
  testing_data::AddRule(data, "NAC", "N0", "ALWAYS", "SL09", "TRIGGER");
  ASSERT_TRUE(mode.Prepare(data));
  FieldRecord episode = testing_data::NacEpisode();
  // The trigger field is named but no position is supplied. The position is then read as an empty
  // string, which std::stoi rejects, and the exception text becomes the stop reason.
  episode.SetValue("GateTriggerField", "Procedure");
  spell.episodes = {episode};

  const GroupingResult result = mode.Process(spell);
  EXPECT_FALSE(result.grouped());
  EXPECT_STREQ(result.stopReason(), "invalid stoi argument");
  // DGVP is derived before the rules run, so it survives the stop, while the service line fields
  // are never written.
  EXPECT_EQ(GroupedText(spell.episodes[0]),
            "DGVP:A011 DominantServiceLine:- DominantNpoc:- ServiceLine:-");
  EXPECT_EQ(*spell.episodes[0].FindValue("GateTriggerPos"), "");
  EXPECT_FALSE(spell.episodes[0].success);
  EXPECT_EQ(spell.resultRecord, &spell.fields);
}

TEST_F(NacProcessorTest, ValidatorIsBuiltEvenWhenPrepareFails) {
  data.codeLists.erase("Approach");
  EXPECT_FALSE(mode.Prepare(data));
  spell.episodes = {testing_data::NacEpisode()};
  // The bad SEX value is the probe: its error can appear only if the validator exists despite the
  // failed Prepare.
  spell.episodes[0].SetValue("SEX", "9");
  EXPECT_TRUE(mode.Process(spell).grouped());
  EXPECT_EQ(ErrorsText(spell.episodes[0].errors), "SEX 3 '9' [] episode");
  EXPECT_FALSE(spell.episodes[0].success);
}

}  // namespace
}  // namespace kelda
