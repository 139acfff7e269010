/*
 * Supplies the code lists and episodes that the validation tests share, and turns a validator's
 * rules into one line of text. Lists and episodes must agree: the coded values in both episodes
 * are taken from the lists, so removing a code here can make a valid episode fail.
 */
#include "validation/validation_test_data.h"
#include "model/field_record_builder.h"

namespace kelda {
namespace testing_data {

void FillValidationLists(ReferenceData& data) {
  data.validationLists["ADMIMETH"] = {"11", "21"};
  data.validationLists["Age"] = {"25", "45"};
  data.validationLists["SEX"] = {"1", "2"};
  data.validationLists["MAINSPEF"] = {"300"};
  data.validationLists["CLASSPAT"] = {"1"};
  data.validationLists["TRETSPEF"] = {"300", "320"};
  // Procedure and Diagnosis codes are stored under OPCS and ICD, not under their field names; the
  // rules point to these two lists.
  data.validationLists["OPCS"] = {"K401", "A011"};
  data.validationLists["ICD"] = {"I10", "J181"};
  data.validationLists["ATTENDED"] = {"5"};
  data.validationLists["REFSOURC"] = {"05"};
}

FieldRecord ValidApcEpisode() {
  return testing::MakeRecord({{"ADMIMETH", "11"},
                              {"Age", "45"},
                              {"SEX", "2"},
                              {"MAINSPEF", "300"},
                              {"CLASSPAT", "1"},
                              {"TRETSPEF", "320"},
                              {"PROCODET", "RXX"}},
                             {{"Diagnosis", {"I10", "J181"}}, {"Procedure", {"K401"}}});
}

// REFSOURC keeps its leading zero because the list holds "05" and the check rejects "5".
FieldRecord ValidNacEpisode() {
  return testing::MakeRecord({{"Age", "25"},
                              {"ATTENDED", "5"},
                              {"SEX", "1"},
                              {"MAINSPEF", "300"},
                              {"REFSOURC", "05"},
                              {"TRETSPEF", "300"},
                              {"PROCODET", "RXX"}},
                             {{"Diagnosis", {"I10"}}, {"Procedure", {"A011"}}});
}

std::string RulesText(const EpisodeValidator& validator) {
  std::string text;
  for (const ValidationRule& rule : validator.rules()) {
    if (!text.empty()) text += " ";
    text += rule.fieldName + (rule.allowBlank ? "?" : "");
  }
  return text;
}

}  // namespace testing_data
}  // namespace kelda
