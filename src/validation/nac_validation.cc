#include "validation/nac_validation.h"

#include "model/field_error.h"

namespace kelda {
namespace {

struct FieldRuleRow {
  const char* field;
  const char* list;
  bool allowBlank;
};

// Checking order decides the order of the errors in the response.
constexpr FieldRuleRow kNacRules[] = {
    {"Age", "Age", false},           {"ATTENDED", "ATTENDED", false},
    {"SEX", "SEX", false},           {"MAINSPEF", "MAINSPEF", false},
    {"REFSOURC", "REFSOURC", false}, {"TRETSPEF", "TRETSPEF", false},
    {"Diagnosis", "ICD", true},      {"Procedure", "OPCS", true},
};

}  // namespace

std::unique_ptr<EpisodeValidator> MakeNacValidator(const ReferenceData& data) {
  auto validator = std::make_unique<EpisodeValidator>(data);
  // A list absent from this data release leaves its field unchecked.
  for (const FieldRuleRow& row : kNacRules) validator->AddRule(row.field, row.list, row.allowBlank);
  return validator;
}

bool CheckNacEpisode(const EpisodeValidator* validator, FieldRecord& episode) {
  if (validator == nullptr) return false;
  const bool ok = validator->Validate(episode);
  if (episode.values["PROCODET"].empty()) {
    episode.errors.emplace_back("PROCODET", "", kBlankCode, ErrorSection::Episode);
    return false;
  }
  return ok;
}

}  // namespace kelda
