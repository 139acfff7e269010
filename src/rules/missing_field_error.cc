#include "rules/missing_field_error.h"

namespace kelda {

void AddMissingFieldError(FieldRecord& episode, const std::string& dataItem) {
  episode.errors.emplace_back(dataItem, "Episode does not contain field: " + dataItem);
}

void AddMissingDgvpError(FieldRecord& episode, const std::string& dataItem) {
  episode.errors.emplace_back(dataItem, "Episode does not contain field DGVP " + dataItem);
}

}  // namespace kelda
