#include "validation/apc_validation.h"

#include <iterator>
#include <string>
#include <vector>

#include "model/field_error.h"

namespace kelda {
namespace {

// Checking order decides the order of the errors in the response.
constexpr FieldRuleRow kApcRules[] = {
    {"ADMIMETH", "ADMIMETH", false}, {"Age", "Age", false},
    {"SEX", "SEX", false},           {"MAINSPEF", "MAINSPEF", false},
    {"CLASSPAT", "CLASSPAT", false}, {"TRETSPEF", "TRETSPEF", false},
    {"Procedure", "OPCS", true},     {"Diagnosis", "ICD", true},
};

FieldError MissingSpellId() { return FieldError("Id", "", kBlankCode, ErrorSection::Spell); }

}  // namespace

std::unique_ptr<EpisodeValidator> MakeApcValidator(const ReferenceData& data) {
  return MakeValidator(data, kApcRules, std::size(kApcRules));
}

bool CheckApcSpell(Spell& spell) {
  const std::string& spellId = spell.fields.values["Id"];
  for (FieldRecord& episode : spell.episodes) {
    const std::string* ownId = episode.FindValue("SpellId");
    const bool blank = ownId != nullptr ? ownId->empty() : spellId.empty();
    if (blank) episode.errors.push_back(MissingSpellId());
  }
  return true;
}

bool CheckApcEpisode(const EpisodeValidator* validator, FieldRecord& episode) {
  if (validator == nullptr) return false;
  bool ok = validator->Validate(episode);

  const std::vector<std::string>& diagnoses = episode.lists["Diagnosis"];
  if (diagnoses.empty() || diagnoses.front().empty()) {
    episode.errors.emplace_back("Diagnosis", "", 0, kBlankCode);
    ok = false;
  }
  if (episode.values["PROCODET"].empty()) {
    episode.errors.emplace_back("PROCODET", "", kBlankCode, ErrorSection::Episode);
    ok = false;
  }
  return ok;
}

}  // namespace kelda
