#ifndef KELDA_VALIDATION_EPISODE_VALIDATOR_H_
#define KELDA_VALIDATION_EPISODE_VALIDATOR_H_

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "model/field_id.h"
#include "model/field_record.h"
#include "model/field_tables.h"
#include "refdata/reference_data.h"

namespace kelda {

// One field rule: the field must hold codes of `validCodes`, and a value
// unless `allowBlank`. `fieldType` is fixed when the rule is added; a rule
// whose field has no type checks nothing. `fieldId` is the field's id when
// `known`, so a check reaches the field without resolving its name.
struct ValidationRule {
  std::string fieldName;
  const ValidationList* validCodes = nullptr;  // borrowed from the store
  bool allowBlank = false;
  FieldType fieldType = FieldType::None;
  bool known = false;
  FieldId fieldId = FieldId::kAdmimeth;
};

// A mode's list of field rules, checked in the order they were added.
//
// Built by the mode's Prepare, read-only afterwards; Validate may then run on
// many threads, each on its own episode. The rules point into `data`, which
// must outlive the validator and not be reloaded while a check runs.
class EpisodeValidator {
 public:
  explicit EpisodeValidator(const ReferenceData& data) : data_(&data) {}
  EpisodeValidator(const EpisodeValidator&) = delete;
  EpisodeValidator& operator=(const EpisodeValidator&) = delete;

  // Appends a rule checking `fieldName` against the validation list
  // `listName`. False, adding nothing, when the store has no such list.
  bool AddRule(const std::string& fieldName, const std::string& listName, bool allowBlank);

  // Runs every rule; true when none found a fault. Each fault appends one
  // error (code 2 blank, code 3 invalid) to `episode.errors`, in rule order
  // and, within a list field, in position order. Creates no field.
  bool Validate(FieldRecord& episode) const;

  const std::vector<ValidationRule>& rules() const { return rules_; }

 private:
  const ReferenceData* data_;  // borrowed; outlives the validator
  std::vector<ValidationRule> rules_;
};

// One row of a mode's validation table.
struct FieldRuleRow {
  const char* field;
  const char* list;
  bool allowBlank;
};

// A validator with the rules of `rows`, in row order. A list absent from the
// data release adds no rule, leaving its field unchecked.
std::unique_ptr<EpisodeValidator> MakeValidator(const ReferenceData& data, const FieldRuleRow* rows,
                                                size_t rowCount);

}  // namespace kelda

#endif  // KELDA_VALIDATION_EPISODE_VALIDATOR_H_
