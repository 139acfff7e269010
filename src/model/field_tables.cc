/*
 * Answers two questions about a field name from constant tables: which type it has and which
 * attributes the schema publishes for it. The types are written as a list by name and turned at
 * compile time into an array indexed by FieldId, so a lookup resolves the name once and then reads
 * one slot. The attributes stay in short lists that are scanned by name, the mode's own rows
 * before the general ones. Both lookups compare names exactly and have an answer for unknown
 * names: None, or an empty list.
 */
#include "model/field_tables.h"

#include "model/field_id.h"

namespace kelda {
namespace {

struct TypedField {
  std::string_view name;
  FieldType type;
};

// Row order carries no meaning, because MakeTypeTable places each type by id. If a name were
// listed twice, the later row would win.
constexpr TypedField kFieldTypes[] = {
    {"ADMIMETH", FieldType::String},
    {"ATTENDED", FieldType::String},
    {"Age", FieldType::String},
    {"CLASSPAT", FieldType::String},
    {"DGVP", FieldType::String},
    {"Diagnosis", FieldType::StringArray},
    {"DominantNpoc", FieldType::String},
    {"DominantServiceLine", FieldType::String},
    {"Id", FieldType::String},
    {"Loopback1", FieldType::String},
    {"Loopback2", FieldType::String},
    {"Loopback3", FieldType::String},
    {"MAINSPEF", FieldType::String},
    {"PROCODET", FieldType::String},
    {"Procedure", FieldType::StringArray},
    {"REFSOURC", FieldType::String},
    {"SEX", FieldType::String},
    {"ServiceLine", FieldType::StringArray},
    {"TRETSPEF", FieldType::String},
};

struct TypeTable {
  // Indexed by the numeric value of FieldId, so it has one slot for every known field, typed or
  // not.
  FieldType types[kFieldIdCount];
  bool allKnown;
};

constexpr TypeTable MakeTypeTable() {
  TypeTable table{{}, true};
  // A known field without a row above keeps None, the same answer an unknown name gets.
  for (size_t id = 0; id < kFieldIdCount; ++id) table.types[id] = FieldType::None;
  for (const TypedField& field : kFieldTypes) {
    bool found = false;
    for (size_t id = 0; id < kFieldIdCount; ++id) {
      if (FieldName(static_cast<FieldId>(id)) == field.name) {
        table.types[id] = field.type;
        found = true;
      }
    }
    // A misspelt row matches no id and would otherwise vanish, leaving its field at None; the flag
    // carries that out to the static_assert, which fails the build.
    if (!found) table.allKnown = false;
  }
  return table;
}

constexpr TypeTable kTypes = MakeTypeTable();
static_assert(kTypes.allKnown, "every typed field is a known field");

constexpr FieldAttribute kAge[] = {
    {"required", "true"}, {"persistOnCopy", "true"}, {"default", "25"}};
constexpr FieldAttribute kSex[] = {
    {"required", "true"}, {"persistOnCopy", "true"}, {"default", "1"}};
constexpr FieldAttribute kClasspat[] = {
    {"required", "true"}, {"default", "1"}, {"persistOnCopy", "true"}};
constexpr FieldAttribute kAdmimeth[] = {
    {"required", "true"}, {"default", "11"}, {"persistOnCopy", "true"}};
constexpr FieldAttribute kMainspef[] = {
    {"required", "true"}, {"default", "300"}, {"persistOnCopy", "true"}};
constexpr FieldAttribute kTretspef[] = {
    {"required", "true"}, {"default", "300"}, {"persistOnCopy", "true"}};
constexpr FieldAttribute kProcodet[] = {
    {"required", "true"}, {"default", "XXX"}, {"persistOnCopy", "true"}};
constexpr FieldAttribute kDiagnosis[] = {
    {"uppercase", "true"}, {"persistOnCopy", "true"}, {"persistOnCopyLimit", "1"}};
constexpr FieldAttribute kProcedure[] = {{"uppercase", "true"}};
constexpr FieldAttribute kAttended[] = {{"required", "true"}, {"default", "5"}};
constexpr FieldAttribute kRefsourc[] = {{"required", "true"}, {"default", "05"}};
// Replaces the general Diagnosis list rather than adding to it, so the three attributes of
// kDiagnosis are repeated here beside the two that are new.
constexpr FieldAttribute kApcDiagnosis[] = {{"required", "true"},
                                            {"requiredLimit", "1"},
                                            {"uppercase", "true"},
                                            {"persistOnCopy", "true"},
                                            {"persistOnCopyLimit", "1"}};

struct AttributedField {
  std::string_view name;
  AttributeList attributes;
};

// The length is deduced from the array, so it cannot drift from the rows. The result only points
// at the array, which therefore has to be one of the constants above and not a local.
template <size_t N>
constexpr AttributeList ListOf(const FieldAttribute (&items)[N]) {
  return AttributeList{items, N};
}

constexpr AttributedField kFieldAttributes[] = {
    {"Age", ListOf(kAge)},
    {"SEX", ListOf(kSex)},
    {"CLASSPAT", ListOf(kClasspat)},
    {"ADMIMETH", ListOf(kAdmimeth)},
    {"MAINSPEF", ListOf(kMainspef)},
    {"TRETSPEF", ListOf(kTretspef)},
    {"PROCODET", ListOf(kProcodet)},
    {"Diagnosis", ListOf(kDiagnosis)},
    {"Procedure", ListOf(kProcedure)},
    {"ATTENDED", ListOf(kAttended)},
    {"REFSOURC", ListOf(kRefsourc)},
};

struct ModeAttributedField {
  std::string_view mode;
  std::string_view name;
  AttributeList attributes;
};

constexpr ModeAttributedField kModeFieldAttributes[] = {
    {"APC", "Diagnosis", ListOf(kApcDiagnosis)},
};

}  // namespace

FieldType FieldTypeOf(std::string_view name) {
  // Rule evaluation asks for every condition: every typed name is a known
  // field, so its id finds the type without comparing names one by one.
  FieldId id;
  // `id` has no initial value and is read only after a successful lookup.
  if (!FindFieldId(name, &id)) return FieldType::None;
  return kTypes.types[static_cast<size_t>(id)];
}

// The first matching row ends the search. For example, "APC" with "Diagnosis" gives the five
// attributes of kApcDiagnosis, "NAC" with "Diagnosis" falls through to the three of kDiagnosis,
// and "DGVP" matches no row in either table.
AttributeList FieldAttributesFor(std::string_view mode, std::string_view field) {
  for (const auto& entry : kModeFieldAttributes) {
    if (entry.mode == mode && entry.name == field) return entry.attributes;
  }
  for (const auto& entry : kFieldAttributes) {
    if (entry.name == field) return entry.attributes;
  }
  // `items` is null here, so callers have to go by `size` before reading an item.
  return AttributeList{nullptr, 0};
}

}  // namespace kelda
