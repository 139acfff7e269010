#include "validation/apc_validation.h"

#include <iterator>
#include <string>
#include <vector>

#include "model/field_error.h"
#include "model/field_names.h"

namespace kelda {
namespace {

// Checking order decides the order of the errors in the response.
constexpr FieldRuleRow kApcRules[] = {
    {"ADMIMETH", "ADMIMETH", false}, {"Age", "Age", false},
    {"SEX", "SEX", false},           {"MAINSPEF", "MAINSPEF", false},
    {"CLASSPAT", "CLASSPAT", false}, {"TRETSPEF", "TRETSPEF", false},
    {"Procedure", "OPCS", true},     {"Diagnosis", "ICD", true},
};

FieldError MissingSpellId() {
  return FieldError(field_names::kId, "", kBlankCode, ErrorSection::Spell);
}

}  // namespace

std::unique_ptr<EpisodeValidator> MakeApcValidator(const ReferenceData& data) {
  return MakeValidator(data, kApcRules, std::size(kApcRules));
}

bool CheckApcSpell(Spell& spell) {
  // Taken: a spell without "Id" reports it as "".
  const FieldValue& spellId = spell.fields.TakeValue(FieldId::kId);
  for (FieldRecord& episode : spell.episodes) {
    const FieldValue* ownId = episode.FindValue(FieldId::kSpellId);
    const bool blank = ownId != nullptr ? ownId->empty() : spellId.empty();
    if (blank) episode.errors.push_back(MissingSpellId());
  }
  return true;
}

bool CheckApcEpisode(const EpisodeValidator* validator, FieldRecord& episode) {
  if (validator == nullptr) return false;
  bool ok = validator->Validate(episode);

  // Both taken: the episode reports them from here on, empty if need be.
  const FieldList& diagnoses = episode.TakeList(FieldId::kDiagnosis);
  if (diagnoses.empty() || diagnoses.front().empty()) {
    episode.errors.emplace_back(field_names::kDiagnosis, "", 0, kBlankCode);
    ok = false;
  }
  if (episode.TakeValue(FieldId::kProcodet).empty()) {
    episode.errors.emplace_back(field_names::kProcodet, "", kBlankCode, ErrorSection::Episode);
    ok = false;
  }
  return ok;
}

}  // namespace kelda
