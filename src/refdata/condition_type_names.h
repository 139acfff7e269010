#ifndef KELDA_REFDATA_CONDITION_TYPE_NAMES_H_
#define KELDA_REFDATA_CONDITION_TYPE_NAMES_H_

#include <string_view>

#include "refdata/rule_tables.h"

namespace kelda {

// The name of a condition type as the rule file writes it ("DataItemInList").
const char* ConditionTypeName(ConditionType type);

// Matches a rule-file type name, ignoring the case of ASCII letters only.
// The names are ASCII, and folding in the global locale would let a host's
// locale decide (a Turkish one upper-cases 'i' to a dotted capital, so no
// lower-case spelling would match). False when it names none of the ten
// types.
bool ParseConditionType(std::string_view name, ConditionType& type);

}  // namespace kelda

#endif  // KELDA_REFDATA_CONDITION_TYPE_NAMES_H_
