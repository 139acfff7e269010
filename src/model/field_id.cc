#include "model/field_id.h"

namespace kelda {
namespace {

constexpr std::string_view kFieldNames[kFieldIdCount] = {
    "ADMIMETH",
    "ATTENDED",
    "Age",
    "CLASSPAT",
    "DGVP",
    "Diagnosis",
    "DominantNpoc",
    "DominantServiceLine",
    "GateTriggerField",
    "GateTriggerPos",
    "Id",
    "Loopback1",
    "Loopback2",
    "Loopback3",
    "MAINSPEF",
    "PROCODET",
    "Procedure",
    "REFSOURC",
    "SEX",
    "ServiceLine",
    "SpellId",
    "TRETSPEF",
};

constexpr bool InByteOrder() {
  for (size_t i = 1; i < kFieldIdCount; ++i) {
    if (!(kFieldNames[i - 1] < kFieldNames[i])) return false;
  }
  return true;
}
static_assert(InByteOrder(), "field ids follow the byte order of their names");
static_assert(static_cast<size_t>(FieldId::kTretspef) + 1 == kFieldIdCount);

}  // namespace

std::string_view FieldName(FieldId id) { return kFieldNames[static_cast<size_t>(id)]; }

bool FindFieldId(std::string_view name, FieldId* id) {
  // Binary search: the names are sorted and few.
  size_t low = 0;
  size_t high = kFieldIdCount;
  while (low < high) {
    const size_t middle = (low + high) / 2;
    const int order = kFieldNames[middle].compare(name);
    if (order == 0) {
      *id = static_cast<FieldId>(middle);
      return true;
    }
    if (order < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return false;
}

}  // namespace kelda
