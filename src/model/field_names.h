#ifndef KELDA_MODEL_FIELD_NAMES_H_
#define KELDA_MODEL_FIELD_NAMES_H_

#include <string_view>

// The names of the record fields that the code reads, takes or writes by
// name. Field tables, validation rows and schema lists keep their names in
// their own tables.
namespace kelda::field_names {

// Spell and episode identity.
inline constexpr std::string_view kId = "Id";
inline constexpr std::string_view kSpellId = "SpellId";
inline constexpr std::string_view kProcodet = "PROCODET";

// Code lists of an episode. A list field named with kOldSuffix after the
// field's name ("ProcedureOld") comes only from the request.
inline constexpr std::string_view kDiagnosis = "Diagnosis";
inline constexpr std::string_view kProcedure = "Procedure";
inline constexpr std::string_view kOldSuffix = "Old";

// The trigger position a request may give with an episode.
inline constexpr std::string_view kGateTriggerField = "GateTriggerField";
inline constexpr std::string_view kGateTriggerPos = "GateTriggerPos";

// Derived by grouping.
inline constexpr std::string_view kDgvp = "DGVP";
inline constexpr std::string_view kServiceLine = "ServiceLine";
inline constexpr std::string_view kDominantServiceLine = "DominantServiceLine";
inline constexpr std::string_view kDominantNpoc = "DominantNpoc";

}  // namespace kelda::field_names

#endif  // KELDA_MODEL_FIELD_NAMES_H_
