#ifndef KELDA_MODEL_FIELD_ID_H_
#define KELDA_MODEL_FIELD_ID_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace kelda {

// The field names the code knows (field_names.h and the typed fields of
// field_tables.cc) as small integers, in byte order of their names. A
// record resolves a name once, when the field is created, so code that
// names a known field reaches it without comparing names.
enum class FieldId : uint8_t {
  kAdmimeth,             // "ADMIMETH"
  kAttended,             // "ATTENDED"
  kAge,                  // "Age"
  kClasspat,             // "CLASSPAT"
  kDgvp,                 // "DGVP"
  kDiagnosis,            // "Diagnosis"
  kDominantNpoc,         // "DominantNpoc"
  kDominantServiceLine,  // "DominantServiceLine"
  kGateTriggerField,     // "GateTriggerField"
  kGateTriggerPos,       // "GateTriggerPos"
  kId,                   // "Id"
  kLoopback1,            // "Loopback1"
  kLoopback2,            // "Loopback2"
  kLoopback3,            // "Loopback3"
  kMainspef,             // "MAINSPEF"
  kProcodet,             // "PROCODET"
  kProcedure,            // "Procedure"
  kRefsourc,             // "REFSOURC"
  kSex,                  // "SEX"
  kServiceLine,          // "ServiceLine"
  kSpellId,              // "SpellId"
  kTretspef,             // "TRETSPEF"
};

inline constexpr size_t kFieldIdCount = 22;

inline constexpr std::string_view kFieldNames[kFieldIdCount] = {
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

// The name of a known field.
constexpr std::string_view FieldName(FieldId id) { return kFieldNames[static_cast<size_t>(id)]; }

namespace field_id_detail {

// Length, first and last byte tell the known names apart, so a name is
// resolved by one table read and one comparison.
inline constexpr size_t kSlots = 64;
inline constexpr uint8_t kNoField = 0xff;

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

inline constexpr SlotTable kSlotTable = MakeSlotTable();
static_assert(kSlotTable.distinct, "each known name needs a slot of its own");

// Whether `size` bytes at `a` and `b` are equal, compared a word at a time:
// known names are short, and a call to memcmp costs more than the words.
inline bool SameShortBytes(const char* a, const char* b, size_t size) {
  auto word = [](const char* bytes) {
    uint64_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
  };
  auto half = [](const char* bytes) {
    uint32_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
  };
  if (size >= 8) {
    for (size_t at = 0; at + 8 < size; at += 8) {
      if (word(a + at) != word(b + at)) return false;
    }
    return word(a + size - 8) == word(b + size - 8);
  }
  if (size >= 4) return half(a) == half(b) && half(a + size - 4) == half(b + size - 4);
  for (size_t at = 0; at < size; ++at) {
    if (a[at] != b[at]) return false;
  }
  return true;
}

}  // namespace field_id_detail

// Whether `name` (exact, byte-wise) is a known field; its id in `*id` when so.
inline bool FindFieldId(std::string_view name, FieldId* id) {
  namespace detail = field_id_detail;
  if (name.empty()) return false;
  const uint8_t candidate = detail::kSlotTable.ids[detail::SlotOf(name)];
  if (candidate == detail::kNoField) return false;
  const std::string_view known = kFieldNames[candidate];
  if (known.size() != name.size() ||
      !detail::SameShortBytes(known.data(), name.data(), name.size())) {
    return false;
  }
  *id = static_cast<FieldId>(candidate);
  return true;
}

}  // namespace kelda

#endif  // KELDA_MODEL_FIELD_ID_H_
