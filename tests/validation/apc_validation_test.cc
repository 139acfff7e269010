/*
 * Checks APC episodes and spells against small validation lists and compares the errors left on
 * the records. Each error is flattened to text as field, code, quoted value, index in brackets and
 * section, so one string comparison covers content and order. In these cases code 2 goes with a
 * blank or missing field and code 3 with a value not in its list. Episode cases start from a valid
 * episode and change only what they name.
 */
#include "validation/apc_validation.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/field_record_builder.h"
#include "support/record_dump.h"
#include "validation/validation_test_data.h"

namespace kelda {
namespace {

using kelda_test::ErrorsText;
using testing_data::RulesText;

TEST(ApcValidation, ValidatorLeavesOutFieldsWhoseListIsMissing) {
  ReferenceData data;
  testing_data::FillValidationLists(data);
  // Both lists must go before the validator is made. CLASSPAT and Diagnosis then have no rule,
  // while the other fields keep theirs in the same order.
  data.validationLists.erase("CLASSPAT");
  data.validationLists.erase("ICD");
  auto validator = MakeApcValidator(data);
  EXPECT_EQ(RulesText(*validator), "ADMIMETH Age SEX MAINSPEF TRETSPEF Procedure?");

  FieldRecord episode = testing_data::ValidApcEpisode();
  // With no rule for CLASSPAT, even an unlisted value passes.
  episode.SetValue("CLASSPAT", "unlisted");
  EXPECT_TRUE(CheckApcEpisode(validator.get(), episode));
  EXPECT_TRUE(episode.errors.empty());
}

TEST(ApcValidation, EpisodeCheckReportsValidatorThenDiagnosisThenProvider) {
  ReferenceData data;
  testing_data::FillValidationLists(data);
  auto validator = MakeApcValidator(data);
  struct Case {
    const char* name;
    std::function<void(FieldRecord&)> change;
    const char* errors;
  };
  const Case cases[] = {
      {"valid", [](FieldRecord&) {}, ""},
      {"blank and missing single fields",
       [](FieldRecord& e) {
         // A blank Age and a missing SEX give the same error, so the two states count alike here.
         e.SetValue("Age", "");
         e = testing::WithoutValue(e, "SEX");
       },
       "Age 2 '' [] episode; SEX 2 '' [] episode"},
      {"code not in its list", [](FieldRecord& e) { e.SetValue("ADMIMETH", "99"); },
       "ADMIMETH 3 '99' [] episode"},
      {"letter case counts", [](FieldRecord& e) { e.SetList("Diagnosis", {"i10"}); },
       "Diagnosis 3 'i10' [0] episode"},
      {"blank procedure passed over",
       [](FieldRecord& e) {
         // The blank is skipped but keeps its place, so X999 is reported at index 2, not 1.
         e.SetList("Procedure", {"K401", "", "X999"});
       },
       "Procedure 3 'X999' [2] episode"},
      {"no diagnosis", [](FieldRecord& e) { e = testing::WithoutList(e, "Diagnosis"); },
       "Diagnosis 2 '' [0] episode"},
      {"empty diagnosis list", [](FieldRecord& e) { e.SetList("Diagnosis", {}); },
       "Diagnosis 2 '' [0] episode"},
      {"blank primary diagnosis",
       [](FieldRecord& e) {
         e.SetList("Diagnosis", {"", "I10"});
       },
       "Diagnosis 2 '' [0] episode"},
      {"invalid secondary before blank primary",
       [](FieldRecord& e) {
         // The list rule runs first and reports BAD at index 1. The separate check for a primary
         // diagnosis then reports index 0, so errors are not sorted by index.
         e.SetList("Diagnosis", {"", "BAD"});
       },
       "Diagnosis 3 'BAD' [1] episode; Diagnosis 2 '' [0] episode"},
      {"no provider", [](FieldRecord& e) { e = testing::WithoutValue(e, "PROCODET"); },
       "PROCODET 2 '' [] episode"},
      {"every check reports",
       [](FieldRecord& e) {
         e.SetValue("SEX", "9");
         e = testing::WithoutList(e, "Diagnosis");
         e.SetValue("PROCODET", "");
       },
       "SEX 3 '9' [] episode; Diagnosis 2 '' [0] episode; PROCODET 2 '' [] episode"},
  };
  for (const Case& c : cases) {
    FieldRecord episode = testing_data::ValidApcEpisode();
    c.change(episode);
    const bool ok = CheckApcEpisode(validator.get(), episode);
    EXPECT_EQ(ErrorsText(episode.errors), c.errors) << c.name;
    // The return value is true exactly when no error was recorded.
    EXPECT_EQ(ok, episode.errors.empty()) << c.name;
  }
}

// Checking an empty episode creates an empty Diagnosis list and a blank PROCODET. SEX, which only
// the validator looks at, stays absent.
TEST(ApcValidation, EpisodeCheckTakesDiagnosisAndProvider) {
  ReferenceData data;
  testing_data::FillValidationLists(data);
  auto validator = MakeApcValidator(data);
  FieldRecord episode;
  CheckApcEpisode(validator.get(), episode);
  ASSERT_NE(episode.FindList("Diagnosis"), nullptr);
  EXPECT_TRUE(episode.FindList("Diagnosis")->empty());
  ASSERT_NE(episode.FindValue("PROCODET"), nullptr);
  EXPECT_EQ(*episode.FindValue("PROCODET"), "");
  EXPECT_EQ(episode.FindValue("SEX"), nullptr);
}

TEST(ApcValidation, SpellCheckWantsAnIdentifierOnEveryEpisode) {
  struct Case {
    const char* name;
    const char* spellId;                       // null: the spell has no "Id"
    std::vector<const char*> episodeSpellIds;  // null: no "SpellId"
    std::vector<bool> flagged;
  };
  // An episode without a SpellId is covered by the spell's "S9", but one with a blank SpellId is
  // flagged all the same. When the spell's Id is blank or missing, both are flagged and only "S1"
  // passes.
  const Case cases[] = {
      {"blank spell id", "", {nullptr, "S1", ""}, {true, false, true}},
      {"missing spell id", nullptr, {nullptr, "S1", ""}, {true, false, true}},
      {"spell id given", "S9", {nullptr, "", "OTHER"}, {false, true, false}},
  };
  for (const Case& c : cases) {
    Spell spell;
    if (c.spellId != nullptr) spell.fields.SetValue("Id", c.spellId);
    for (const char* id : c.episodeSpellIds) {
      spell.episodes.emplace_back();
      if (id != nullptr) spell.episodes.back().SetValue("SpellId", id);
    }

    // The result is true even when episodes are flagged, so callers must look at the episodes'
    // errors.
    EXPECT_TRUE(CheckApcSpell(spell)) << c.name;

    ASSERT_NE(spell.fields.FindValue("Id"), nullptr) << c.name << ": the spell's Id is taken";
    // The errors go on the episodes, with section "spell", and not on the spell's own fields.
    EXPECT_TRUE(spell.fields.errors.empty()) << c.name;
    for (size_t i = 0; i < c.flagged.size(); ++i) {
      EXPECT_EQ(ErrorsText(spell.episodes[i].errors), c.flagged[i] ? "Id 2 '' [] spell" : "")
          << c.name << ", episode " << i;
    }
  }
}

}  // namespace
}  // namespace kelda
