/*
 * Checks an episode's fields against the release's code lists by running an ordered set of rules.
 * MakeValidator passes each table row to AddRule, which resolves the code list, the field's type
 * and its id once, so that a check need not repeat the work. Validate then walks the rules and
 * sends each to CheckValue or CheckList by field type. Faults go into the episode's own errors, so
 * add the rules before concurrent checks begin.
 */
#include "validation/episode_validator.h"

#include <cstdint>

#include "model/field_error.h"

namespace kelda {
namespace {

// Without a known id the lookup must go by name, because fieldId then says nothing about the
// field.
const FieldValue* FindValueOf(const ValidationRule& rule, const FieldRecord& episode) {
  return rule.known ? episode.FindValue(rule.fieldId) : episode.FindValue(rule.fieldName);
}

const FieldList* FindListOf(const ValidationRule& rule, const FieldRecord& episode) {
  return rule.known ? episode.FindList(rule.fieldId) : episode.FindList(rule.fieldName);
}

// A single field: an absent field and an empty value both count as blank.
bool CheckValue(const ValidationRule& rule, FieldRecord& episode) {
  const FieldValue* value = FindValueOf(rule, episode);
  if (value != nullptr && !value->empty()) {
    if (rule.validCodes->count(*value) != 0) return true;
    episode.errors.emplace_back(rule.fieldName, *value, kInvalidCode, ErrorSection::Episode);
    return false;
  }
  if (rule.allowBlank) return true;
  episode.errors.emplace_back(rule.fieldName, "", kBlankCode, ErrorSection::Episode);
  return false;
}

// A list field: only an absent list is blank. Within a list, an empty value
// is skipped when blanks are allowed and otherwise looked up like any code.
bool CheckList(const ValidationRule& rule, FieldRecord& episode) {
  const FieldList* values = FindListOf(rule, episode);
  if (values == nullptr) {
    if (rule.allowBlank) return true;
    // An absent list has no position and reports 0, like a fault in the first value; the error
    // code tells them apart.
    episode.errors.emplace_back(rule.fieldName, "", 0, kBlankCode);
    return false;
  }
  const ValidationList& codes = *rule.validCodes;
  const bool skipBlanks = rule.allowBlank;
  bool ok = true;
  const size_t count = values->size();
  // A list that is present but empty never enters the loop and passes, even when blanks are not
  // allowed.
  for (size_t i = 0; i < count; ++i) {
    const FieldValue& value = (*values)[i];
    if (skipBlanks && value.empty()) continue;
    if (codes.count(value) != 0) continue;
    // The position is zero-based: if only the second value is unlisted, the error carries 1.
    episode.errors.emplace_back(rule.fieldName, value, static_cast<int32_t>(i), kInvalidCode);
    ok = false;
  }
  return ok;
}

}  // namespace

bool EpisodeValidator::AddRule(const std::string& fieldName, const std::string& listName,
                               bool allowBlank) {
  auto list = data_->validationLists.find(listName);
  if (list == data_->validationLists.end()) return false;
  FieldId id = FieldId::kAdmimeth;
  const bool known = FindFieldId(fieldName, &id);
  rules_.push_back(
      ValidationRule{fieldName, &list->second, allowBlank, FieldTypeOf(fieldName), known, id});
  return true;
}

bool EpisodeValidator::Validate(FieldRecord& episode) const {
  bool ok = true;
  for (const ValidationRule& rule : rules_) {
    switch (rule.fieldType) {
      case FieldType::String:
        // The check stands left of && so that it still runs, and reports, after an earlier rule
        // has failed.
        ok = CheckValue(rule, episode) && ok;
        break;
      case FieldType::StringArray:
        ok = CheckList(rule, episode) && ok;
        break;
      case FieldType::None:
        break;
    }
  }
  return ok;
}

std::unique_ptr<EpisodeValidator> MakeValidator(const ReferenceData& data, const FieldRuleRow* rows,
                                                size_t rowCount) {
  auto validator = std::make_unique<EpisodeValidator>(data);
  for (size_t i = 0; i < rowCount; ++i) {
    validator->AddRule(rows[i].field, rows[i].list, rows[i].allowBlank);
  }
  return validator;
}

}  // namespace kelda
