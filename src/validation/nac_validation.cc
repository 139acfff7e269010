#include "validation/nac_validation.h"

#include <iterator>

#include "model/field_error.h"
#include "model/field_names.h"

namespace kelda {
namespace {

// Checking order decides the order of the errors in the response.
constexpr FieldRuleRow kNacRules[] = {
    {"Age", "Age", false},           {"ATTENDED", "ATTENDED", false},
    {"SEX", "SEX", false},           {"MAINSPEF", "MAINSPEF", false},
    {"REFSOURC", "REFSOURC", false}, {"TRETSPEF", "TRETSPEF", false},
    {"Diagnosis", "ICD", true},      {"Procedure", "OPCS", true},
};

}  // namespace

std::unique_ptr<EpisodeValidator> MakeNacValidator(const ReferenceData& data) {
  return MakeValidator(data, kNacRules, std::size(kNacRules));
}

bool CheckNacEpisode(const EpisodeValidator* validator, FieldRecord& episode) {
  if (validator == nullptr) return false;
  const bool ok = validator->Validate(episode);
  // Taken: the episode reports it from here on, empty if need be.
  if (episode.TakeValue(FieldId::kProcodet).empty()) {
    episode.errors.emplace_back(field_names::kProcodet, "", kBlankCode, ErrorSection::Episode);
    return false;
  }
  return ok;
}

}  // namespace kelda
