/*
 * Cleans up field values by rules fixed at construction. The constructor turns the schema into
 * three sets of field names; Normalise looks a field up in them to choose its steps and changes
 * only the value passed in.
 */
#include "group_value_normaliser.h"

#include <algorithm>

#include "group_column_map.h"
#include "group_csv_header.h"

namespace kelda_tool {
namespace {

const char* const kCodeLists[] = {"Diagnosis", "Procedure"};

}  // namespace

ValueNormaliser::ValueNormaliser(const GroupSchema& schema) {
  for (const std::string& field : FieldsGroupingReads(schema)) read_.insert(field);
  for (const ModeSchema& mode : schema.modes) {
    for (const SchemaField& field : mode.episodeFields) {
      if (!field.uppercase) continue;
      uppercase_.insert(field.name);
      if (field.list) uppercase_.insert(field.name + "Old");
    }
  }
  for (const char* list : kCodeLists) {
    codes_.insert(list);
    codes_.insert(std::string(list) + "Old");
  }
}

bool ValueNormaliser::Normalise(const std::string& field, std::string& value) const {
  // This gate comes first: a field listed in the other sets but not in `read_` stays as it is.
  if (read_.count(field) == 0) return false;
  std::string rewritten = Trimmed(value);
  if (uppercase_.count(field) != 0) {
    // Only ASCII letters change, whatever the locale, so the bytes of multi-byte UTF-8 characters
    // stay intact.
    std::transform(rewritten.begin(), rewritten.end(), rewritten.begin(), [](char c) {
      return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    });
  }
  if (codes_.count(field) != 0) {
    rewritten.erase(std::remove(rewritten.begin(), rewritten.end(), '.'), rewritten.end());
  }
  if (rewritten == value) return false;
  value = std::move(rewritten);
  return true;
}

}  // namespace kelda_tool
