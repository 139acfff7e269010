/*
 * Alters a valid NAC episode in one way per table row, runs the episode check and compares both
 * the verdict and the exact error text. Each row starts from a fresh episode, so no change carries
 * over, while one validator serves all rows. A second test makes sure that checking an episode
 * without a diagnosis list does not add one.
 */
#include "validation/nac_validation.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "model/field_record_builder.h"
#include "support/record_dump.h"
#include "validation/validation_test_data.h"

namespace kelda {
namespace {

using kelda_test::ErrorsText;

TEST(NacValidation, EpisodeCheckNeedsNoDiagnosisButAProvider) {
  ReferenceData data;
  testing_data::FillValidationLists(data);
  auto validator = MakeNacValidator(data);
  struct Case {
    const char* name;
    std::function<void(FieldRecord&)> change;
    const char* errors;
    bool ok;
  };
  const Case cases[] = {
      {"valid", [](FieldRecord&) {}, "", true},
      {"no diagnosis", [](FieldRecord& e) { e = testing::WithoutList(e, "Diagnosis"); }, "", true},
      {"blank primary diagnosis",
       [](FieldRecord& e) {
         // The blank first entry passes because the Diagnosis rule allows blanks, and I10 is in
         // the ICD list.
         e.SetList("Diagnosis", {"", "I10"});
       },
       "", true},
      {"no provider alone refuses",
       [](FieldRecord& e) { e = testing::WithoutValue(e, "PROCODET"); }, "PROCODET 2 '' [] episode",
       false},
      {"validator errors come first",
       [](FieldRecord& e) {
         // REFSOURC "5" fails although "05" is listed: codes are compared as text. The errors come
         // in rule order, not edit order, with PROCODET after all the validator's errors.
         e.SetValue("REFSOURC", "5");
         e = testing::WithoutValue(e, "ATTENDED");
         e.SetList("Procedure", {"BAD"});
         e.SetValue("PROCODET", "");
       },
       "ATTENDED 2 '' [] episode; REFSOURC 3 '5' [] episode; Procedure 3 'BAD' [0] episode; "
       "PROCODET 2 '' [] episode",
       false},
      {"APC-only fields are not checked", [](FieldRecord& e) { e.SetValue("CLASSPAT", "x"); }, "",
       true},
  };
  for (const Case& c : cases) {
    FieldRecord episode = testing_data::ValidNacEpisode();
    c.change(episode);
    EXPECT_EQ(CheckNacEpisode(validator.get(), episode), c.ok) << c.name;
    EXPECT_EQ(ErrorsText(episode.errors), c.errors) << c.name;
  }
}

TEST(NacValidation, EpisodeCheckCreatesNoDiagnosis) {
  ReferenceData data;
  testing_data::FillValidationLists(data);
  auto validator = MakeNacValidator(data);
  FieldRecord episode = testing_data::ValidNacEpisode();
  episode = testing::WithoutList(episode, "Diagnosis");
  CheckNacEpisode(validator.get(), episode);
  EXPECT_EQ(episode.FindList("Diagnosis"), nullptr);
}

}  // namespace
}  // namespace kelda
