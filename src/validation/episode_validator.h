#ifndef KELDA_VALIDATION_EPISODE_VALIDATOR_H_
#define KELDA_VALIDATION_EPISODE_VALIDATOR_H_

#include <string>
#include <vector>

#include "model/field_record.h"
#include "model/field_tables.h"
#include "refdata/reference_data.h"

namespace kelda {

struct ValidationRule {
  std::string fieldName;
  const ValidationList* validCodes = nullptr;  // borrowed from the store
  bool allowBlank = false;
  FieldType fieldType = FieldType::None;
};

// A mode's list of field rules. Built by the mode's Prepare, read-only
// afterwards; Validate may run on many threads, each on its own episode.
class EpisodeValidator {
 public:
  explicit EpisodeValidator(const ReferenceData& data) : data_(&data) {}

  // False, adding nothing, when the store has no validation list `listName`.
  bool AddRule(const std::string& fieldName, const std::string& listName, bool allowBlank);
  // True when no rule found a fault; appends one error per fault.
  bool Validate(FieldRecord& episode) const;

  const std::vector<ValidationRule>& rules() const { return rules_; }

 private:
  const ReferenceData* data_;  // borrowed; outlives the validator
  std::vector<ValidationRule> rules_;
};

}  // namespace kelda

#endif  // KELDA_VALIDATION_EPISODE_VALIDATOR_H_
