/*
 * Checks at compile time that the field names ascend strictly, without duplicates, and that the
 * last enumerator matches the table's size.
 */
#include "model/field_id.h"

#include <cstdint>

namespace kelda {
namespace {

constexpr bool InByteOrder() {
  for (size_t i = 1; i < kFieldIdCount; ++i) {
    if (!(kFieldNames[i - 1] < kFieldNames[i])) return false;
  }
  return true;
}
static_assert(InByteOrder(), "field ids follow the byte order of their names");
static_assert(static_cast<size_t>(FieldId::kTretspef) + 1 == kFieldIdCount);

}  // namespace
}  // namespace kelda
