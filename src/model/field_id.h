#ifndef KELDA_MODEL_FIELD_ID_H_
#define KELDA_MODEL_FIELD_ID_H_

#include <cstddef>
#include <cstdint>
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

// Whether `name` (exact, byte-wise) is a known field; its id in `*id` when so.
bool FindFieldId(std::string_view name, FieldId* id);

}  // namespace kelda

#endif  // KELDA_MODEL_FIELD_ID_H_
