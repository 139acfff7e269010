#ifndef KELDA_RULES_MISSING_FIELD_ERROR_H_
#define KELDA_RULES_MISSING_FIELD_ERROR_H_

#include <string_view>

#include "model/field_record.h"

namespace kelda {

// The free-text errors that conditions attach when a field they need is
// missing; the error's field is the condition's data item.

// "Episode does not contain field: <dataItem>"
void AddMissingFieldError(FieldRecord& episode, std::string_view dataItem);

// "Episode does not contain field DGVP <dataItem>"
void AddMissingDgvpError(FieldRecord& episode, std::string_view dataItem);

}  // namespace kelda

#endif  // KELDA_RULES_MISSING_FIELD_ERROR_H_
