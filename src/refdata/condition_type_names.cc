/*
 * Translates condition types to their names and back through one table, so both directions agree
 * as long as its order follows the enum values.
 */
#include "refdata/condition_type_names.h"

#include <cstring>

namespace kelda {
namespace {

// Indexed by the ConditionType value.
constexpr const char* kTypeNames[kConditionTypeCount] = {
    "DataItemInList",
    "NestedDataItemInList",
    "DGVPInList",
    "NestedDGVPInList",
    "True",
    "SumListValues",
    "SumDistinctValues",
    "RelDataItemInList",
    "AllDataItemInList",
    "NextDataItemInList",
};

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualIgnoringCase(std::string_view text, const char* name) {
  const size_t length = std::strlen(name);
  // Rejects mere prefixes such as "SumList" and keeps the comparisons below within the text, which
  // need not be null-terminated.
  if (text.size() != length) return false;
  if (std::memcmp(text.data(), name, length) == 0) return true;  // the usual spelling
  for (size_t i = 0; i < length; ++i) {
    if (AsciiUpper(text[i]) != AsciiUpper(name[i])) return false;
  }
  return true;
}

}  // namespace

const char* ConditionTypeName(ConditionType type) {
  const auto index = static_cast<int32_t>(type);
  // Guards the table against a value cast from an out-of-range number.
  if (index < 0 || index >= kConditionTypeCount) return "";
  return kTypeNames[index];
}

// On failure `type` keeps its earlier value; "TRUE" matches entry 4.
bool ParseConditionType(std::string_view name, ConditionType& type) {
  for (int32_t i = 0; i < kConditionTypeCount; ++i) {
    if (EqualIgnoringCase(name, kTypeNames[i])) {
      type = static_cast<ConditionType>(i);
      return true;
    }
  }
  return false;
}

}  // namespace kelda
