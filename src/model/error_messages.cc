/*
 * Turns a numeric message code into fixed text by indexing a constant table, with a range check in
 * front so no code reads outside it.
 */
#include "model/error_messages.h"

namespace kelda {
namespace {

// An entry's position is its code, so inserting or reordering entries changes the text of the
// codes after it.
constexpr const char* kErrorMessages[kErrorMessageCount] = {
    "",
    "Backwards compatibility",
    "is blank",
    "is invalid",
    "UZ01 - Invalid Primary Diagnosis",
    "UZ02 - Poorly Coded Primary Diagnosis",
    "is not unique in the Spell",
    "Spell exceeds 87 episodes",
    "rises by more than expected in the spell",
    "falls in episodes in the spell",
    "is inconsistent in spell",
    "UZ05 - Invalid procedure for Casemix grouping purposes",
    "UZ06 - Poorly coded procedure for Casemix grouping purposes",
    "UZ14 - Renal (NRD) Error",
    "UZ11 - Neonatal Critical Care Error",
    "UZ21 - CCAC Inappropriate for NCC",
    "UZ13 - ACC grouping error",
    "UZ03 - Diagnosis Conflicts with Age",
    "UZ04 - Diagnosis Conflicts with Anatomical Site",
};

}  // namespace

const char* ErrorMessage(int32_t code) {
  // The code is signed, so both ends are checked: 18 is the last valid index, while -1 and 19
  // return early.
  if (code < 0 || code >= kErrorMessageCount) return "";
  return kErrorMessages[code];
}

}  // namespace kelda
