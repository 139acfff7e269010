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

// Length, first and last byte tell the known names apart, so a name is
// resolved by one table read and one comparison.
constexpr size_t kSlots = 64;
constexpr uint8_t kNoField = 0xff;

constexpr size_t SlotOf(std::string_view name) {
  const auto first = static_cast<unsigned char>(name.front());
  const auto last = static_cast<unsigned char>(name.back());
  return (name.size() + first * size_t{21} + last) & (kSlots - 1);
}

struct SlotTable {
  uint8_t ids[kSlots];
  bool distinct;
};

constexpr SlotTable MakeSlotTable() {
  SlotTable table{{}, true};
  for (size_t slot = 0; slot < kSlots; ++slot) table.ids[slot] = kNoField;
  for (size_t i = 0; i < kFieldIdCount; ++i) {
    const size_t slot = SlotOf(kFieldNames[i]);
    if (table.ids[slot] != kNoField) table.distinct = false;
    table.ids[slot] = static_cast<uint8_t>(i);
  }
  return table;
}

constexpr SlotTable kSlotTable = MakeSlotTable();
static_assert(kSlotTable.distinct, "each known name needs a slot of its own");

}  // namespace

bool FindFieldId(std::string_view name, FieldId* id) {
  if (name.empty()) return false;
  const uint8_t candidate = kSlotTable.ids[SlotOf(name)];
  if (candidate == kNoField || kFieldNames[candidate] != name) return false;
  *id = static_cast<FieldId>(candidate);
  return true;
}

}  // namespace kelda
