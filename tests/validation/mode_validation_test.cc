// What the APC and NAC validations share: each mode's validator checks its
// fields in a fixed order, and an episode check without a validator refuses
// before touching the episode. One table row per mode.
#include <cstddef>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "validation/apc_validation.h"
#include "validation/nac_validation.h"
#include "validation/validation_test_data.h"

namespace kelda {
namespace {

struct ModeValidation {
  const char* mode;
  std::unique_ptr<EpisodeValidator> (*makeValidator)(const ReferenceData& data);
  bool (*checkEpisode)(const EpisodeValidator* validator, FieldRecord& episode);
  const char* rules;  // as RulesText
  size_t procedureRule;
  size_t diagnosisRule;
};

using testing_data::RulesText;

const ModeValidation kModes[] = {
    {"APC", MakeApcValidator, CheckApcEpisode,
     "ADMIMETH Age SEX MAINSPEF CLASSPAT TRETSPEF Procedure? Diagnosis?", 6, 7},
    {"NAC", MakeNacValidator, CheckNacEpisode,
     "Age ATTENDED SEX MAINSPEF REFSOURC TRETSPEF Diagnosis? Procedure?", 7, 6},
};

TEST(ModeValidation, ValidatorChecksTheModeFieldsInOrder) {
  for (const ModeValidation& m : kModes) {
    ReferenceData data;
    testing_data::FillValidationLists(data);
    const std::unique_ptr<EpisodeValidator> validator = m.makeValidator(data);
    ASSERT_NE(validator, nullptr) << m.mode;
    EXPECT_EQ(RulesText(*validator), m.rules) << m.mode;
    ASSERT_EQ(validator->rules().size(), 8u) << m.mode;
    EXPECT_EQ(validator->rules()[m.procedureRule].validCodes, &data.validationLists["OPCS"])
        << m.mode;
    EXPECT_EQ(validator->rules()[m.diagnosisRule].validCodes, &data.validationLists["ICD"])
        << m.mode;
  }
}

TEST(ModeValidation, EpisodeCheckWithoutValidatorRefusesAtOnce) {
  for (const ModeValidation& m : kModes) {
    FieldRecord episode;
    EXPECT_FALSE(m.checkEpisode(nullptr, episode)) << m.mode;
    EXPECT_TRUE(episode.errors.empty()) << m.mode;
    EXPECT_TRUE(episode.AllValues().empty()) << m.mode;
    EXPECT_TRUE(episode.AllLists().empty()) << m.mode;
  }
}

}  // namespace
}  // namespace kelda
