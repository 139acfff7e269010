// What the APC and NAC modes share as IModeProcessor: their description,
// their field lists through preparation and Reset, and how far a failed
// preparation gets. Each mode is one instantiation of the typed tests.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "modes/apc_processor.h"
#include "modes/mode_test_data.h"
#include "modes/nac_processor.h"
#include "support/record_dump.h"

namespace kelda {
namespace {

using kelda_test::ErrorsText;
using testing_data::GroupedText;
using Names = std::vector<std::string>;

const char* const kNothing = "DGVP:- DominantServiceLine:- DominantNpoc:- ServiceLine:-";

// A preparation that fails (or not) for want of one thing in the data, and
// what grouping a spell of a valid episode then an invalid one gives.
struct PrepareCase {
  const char* name;
  std::function<void(ReferenceData&)> remove;
  bool prepared;
  const char* firstEpisode;
  const char* spellFields;
};

// The steps both modes take first: without them no episode is grouped at all.
std::vector<PrepareCase> FirstStepCases() {
  return {
      {"no Approach", [](ReferenceData& d) { d.codeLists.erase("Approach"); }, false, kNothing,
       kNothing},
      {"no Site", [](ReferenceData& d) { d.codeLists.erase("Site"); }, false, kNothing, kNothing},
      {"no ProcHier", [](ReferenceData& d) { d.codeLists.erase("ProcHier"); }, false, kNothing,
       kNothing},
  };
}

// Each mode's own rows follow FirstStepCases.
struct ApcTraits {
  using Mode = ApcProcessor;
  static constexpr const char* kName = "APC";
  static constexpr const char* kDescription = "Admitted Patient Care (APC)";
  static constexpr int32_t kMaxEpisodes = 87;
  static constexpr bool kHideSpellOutput = false;
  // Every episode is checked, so the invalid second one reports.
  static constexpr const char* kSecondEpisodeErrors = "SEX 3 '9' [] episode";
  static Names OutputSpellFields() { return {"DominantNpoc", "DominantServiceLine"}; }
  static Names OutputEpisodeFields() {
    return {"DominantNpoc", "DominantServiceLine", "ServiceLine"};
  }
  static Names InputEpisodeFields() {
    return {"PROCODET", "Age",      "SEX",       "CLASSPAT", "ADMIMETH",
            "MAINSPEF", "TRETSPEF", "Diagnosis", "Procedure"};
  }
  static FieldRecord Episode() { return testing_data::ApcEpisode(); }
  static const FieldRecord* ResultRecord(const Spell& spell) { return &spell.fields; }
  static std::vector<PrepareCase> PrepareCases() {
    return {
        {"no APC rule sets", [](ReferenceData& d) { d.ruleSets.erase("APC"); }, false,
         "DGVP:A011 DominantServiceLine:- DominantNpoc:- ServiceLine:-", kNothing},
        {"no APC Default set",
         [](ReferenceData& d) {
           d.ruleSets["APC"]["Combination"] = d.ruleSets["APC"]["Default"];
           d.ruleSets["APC"].erase("Default");
         },
         false, "DGVP:A011 DominantServiceLine:- DominantNpoc:- ServiceLine:-", kNothing},
        {"no KELDA_dom", [](ReferenceData& d) { d.codeLists.erase("KELDA_dom"); }, false,
         "DGVP:A011 DominantServiceLine:- DominantNpoc:- ServiceLine:[SL02,SL01,SL02]", kNothing},
        {"no KELDA_dom_sp", [](ReferenceData& d) { d.codeLists.erase("KELDA_dom_sp"); }, false,
         "DGVP:A011 DominantServiceLine:SL01 DominantNpoc:- ServiceLine:[SL02,SL01,SL02]",
         kNothing},
    };
  }
};

struct NacTraits {
  using Mode = NacProcessor;
  static constexpr const char* kName = "NAC";
  static constexpr const char* kDescription = "Non-Admitted Consultations (NAC)";
  static constexpr int32_t kMaxEpisodes = 1;
  static constexpr bool kHideSpellOutput = true;
  // Only the first episode stands for the spell; the others are left as they came.
  static constexpr const char* kSecondEpisodeErrors = "";
  static Names OutputSpellFields() { return {}; }
  static Names OutputEpisodeFields() { return {"DominantNpoc", "DominantServiceLine"}; }
  static Names InputEpisodeFields() {
    return {"PROCODET", "Age",      "SEX",       "ATTENDED", "REFSOURC",
            "MAINSPEF", "TRETSPEF", "Diagnosis", "Procedure"};
  }
  static FieldRecord Episode() { return testing_data::NacEpisode(); }
  static const FieldRecord* ResultRecord(const Spell& spell) { return &spell.episodes[0]; }
  static std::vector<PrepareCase> PrepareCases() {
    return {
        {"no NAC rule sets", [](ReferenceData& d) { d.ruleSets.erase("NAC"); }, false,
         "DGVP:A011 DominantServiceLine:- DominantNpoc:- ServiceLine:-", kNothing},
        {"no KELDA_dom, though unused", [](ReferenceData& d) { d.codeLists.erase("KELDA_dom"); },
         false, "DGVP:A011 DominantServiceLine:NCBSL02 DominantNpoc:- ServiceLine:[SL02]",
         kNothing},
        {"KELDA_dom_sp is not needed", [](ReferenceData& d) { d.codeLists.erase("KELDA_dom_sp"); },
         true, "DGVP:A011 DominantServiceLine:NCB-OUT2 DominantNpoc:NP02 ServiceLine:[A10]",
         kNothing},
        {"the APC rules are not needed", [](ReferenceData& d) { d.ruleSets.erase("APC"); }, true,
         "DGVP:A011 DominantServiceLine:NCB-OUT2 DominantNpoc:NP02 ServiceLine:[A10]", kNothing},
    };
  }
};

template <typename Traits>
class ModeProcessorTest : public ::testing::Test {
 protected:
  void SetUp() override { testing_data::FillModeData(data); }

  static void ExpectFieldLists(const IModeProcessor& mode, bool prepared, const char* context) {
    EXPECT_EQ(*mode.OutputSpellFields(), prepared ? Traits::OutputSpellFields() : Names{})
        << context;
    EXPECT_EQ(*mode.OutputEpisodeFields(), prepared ? Traits::OutputEpisodeFields() : Names{})
        << context;
    EXPECT_EQ(*mode.InputSpellFields(), Names{}) << context;
    EXPECT_EQ(*mode.InputEpisodeFields(), prepared ? Traits::InputEpisodeFields() : Names{})
        << context;
  }

  // A spell "S1" of a valid episode and one whose SEX is not in its list.
  static void FillValidThenInvalid(Spell& spell) {
    FieldRecord invalid = Traits::Episode();
    invalid.SetValue("SEX", "9");
    spell.fields.SetValue("Id", "S1");
    spell.episodes = {Traits::Episode(), invalid};
  }

  ReferenceData data;
  typename Traits::Mode mode;
};

using Modes = ::testing::Types<ApcTraits, NacTraits>;

class ModeName {
 public:
  template <typename Traits>
  static std::string GetName(int) {
    return Traits::kName;
  }
};

TYPED_TEST_SUITE(ModeProcessorTest, Modes, ModeName);

TYPED_TEST(ModeProcessorTest, DescribesItself) {
  EXPECT_STREQ(this->mode.Name(), TypeParam::kName);
  EXPECT_STREQ(this->mode.Description(), TypeParam::kDescription);
  EXPECT_EQ(this->mode.MaxEpisodes(), TypeParam::kMaxEpisodes);
  EXPECT_EQ(this->mode.HideSpellOutput(), TypeParam::kHideSpellOutput);
  this->ExpectFieldLists(this->mode, false, "constructed");
}

// Each row removes what one preparation step needs: that step and every
// later one stay undone, and the mode reports no field lists. The validator
// is built first, so it checks whatever fails later.
TYPED_TEST(ModeProcessorTest, FailedPrepareLeavesLaterStepsUndone) {
  std::vector<PrepareCase> cases = FirstStepCases();
  const std::vector<PrepareCase> own = TypeParam::PrepareCases();
  cases.insert(cases.end(), own.begin(), own.end());
  for (const PrepareCase& c : cases) {
    ReferenceData changed;
    testing_data::FillModeData(changed);
    c.remove(changed);
    typename TypeParam::Mode fresh;
    EXPECT_EQ(fresh.Prepare(changed), c.prepared) << c.name;
    this->ExpectFieldLists(fresh, c.prepared, c.name);

    Spell grouped;
    this->FillValidThenInvalid(grouped);
    EXPECT_TRUE(fresh.Process(grouped).grouped()) << c.name;
    EXPECT_EQ(GroupedText(grouped.episodes[0]), c.firstEpisode) << c.name;
    EXPECT_EQ(GroupedText(grouped.fields), c.spellFields) << c.name;
    EXPECT_EQ(ErrorsText(grouped.episodes[1].errors), TypeParam::kSecondEpisodeErrors) << c.name;
  }
}

TYPED_TEST(ModeProcessorTest, SecondPrepareGivesTheSameLists) {
  ASSERT_TRUE(this->mode.Prepare(this->data));
  ASSERT_TRUE(this->mode.Prepare(this->data));
  this->ExpectFieldLists(this->mode, true, "prepared twice");
}

TYPED_TEST(ModeProcessorTest, ResetReturnsToTheConstructedState) {
  ASSERT_TRUE(this->mode.Prepare(this->data));
  this->mode.Reset();
  this->ExpectFieldLists(this->mode, false, "after Reset");

  // The invalid episode first, so that every mode would check it.
  Spell spell;
  this->FillValidThenInvalid(spell);
  std::swap(spell.episodes[0], spell.episodes[1]);
  EXPECT_TRUE(this->mode.Process(spell).grouped());
  EXPECT_EQ(GroupedText(spell.episodes[0]), kNothing);
  EXPECT_EQ(GroupedText(spell.episodes[1]), kNothing);
  EXPECT_TRUE(spell.episodes[0].errors.empty()) << "no validator after Reset";
  EXPECT_EQ(GroupedText(spell.fields), kNothing);
  EXPECT_EQ(spell.resultRecord, TypeParam::ResultRecord(spell));

  ASSERT_TRUE(this->mode.Prepare(this->data));
  this->ExpectFieldLists(this->mode, true, "prepared again");
}

}  // namespace
}  // namespace kelda
