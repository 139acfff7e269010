#include "rules/missing_field_error.h"

namespace kelda {

namespace {

// The message is built in the record's memory, not in a temporary.
void AddMessage(FieldRecord& episode, std::string_view dataItem, std::string_view start) {
  FieldError& error = episode.errors.emplace_back(dataItem, start);
  error.text.append(dataItem);
}

}  // namespace

void AddMissingFieldError(FieldRecord& episode, std::string_view dataItem) {
  AddMessage(episode, dataItem, "Episode does not contain field: ");
}

void AddMissingDgvpError(FieldRecord& episode, std::string_view dataItem) {
  AddMessage(episode, dataItem, "Episode does not contain field DGVP ");
}

}  // namespace kelda
