#ifndef KELDA_TESTS_MODES_MODE_TEST_DATA_H_
#define KELDA_TESTS_MODES_MODE_TEST_DATA_H_

#include <string>

#include "model/field_record.h"
#include "refdata/reference_data.h"
#include "support/record_dump.h"

namespace kelda {
namespace testing_data {

// Condition lists filled by FillModeData:
//   "ALWAYS"   one True condition
//   "CARDIAC"  Diagnosis, any position, in code list "Cardiac" (I10)
//   "CHEST"    Diagnosis, any position, in code list "Chest" (J181)
//   "NEVER"    Diagnosis, any position, in the empty code list "Nothing"
//   "TRIGGER"  the value after the trigger position of Procedure is in
//              "Cardiac"
//
// Code lists: "Approach", "Site", "ProcHier" (A011 20, K401 10, X999 -1),
// "KELDA_dom" (SL01 5, SL02 3, SL03 5, SL09 1), "KELDA_dom_sp" (SL01 1,
// SL02 9, SL09 4).
//
// Rule set APC/Default: R1 -> SL02 always; R2 -> SL01 when CARDIAC;
// R3 -> SL02 always.
// Rule set NAC/Default: N10 -> SL02 when CARDIAC; N2 -> SL01 when CHEST.
//
// NPoC: SL01 NP01, SL02 NP02, SL03 NP03, SL09 NP09 (internal codes only).
// Output codes: SL01 OUT1, SL02 A10, SL09 Z9, NCBSL02 NCB-OUT2,
// NCBSL03 NCB-OUT3 (SL03 and NCBSL01 unmapped).
//
// Validation lists hold the codes of ApcEpisode and NacEpisode.
void FillModeData(ReferenceData& data);

// Appends to rule `key` of set `mode`/"Default" an entry with gate `gate`
// and one output `code` under condition list `condition`.
void AddRule(ReferenceData& data, const std::string& mode, const std::string& key,
             const std::string& gate, const std::string& code, const std::string& condition);

// Valid episodes with primary diagnosis I10 and procedures K401, A011, X999
// (APC) or A011 (NAC).
FieldRecord ApcEpisode();
FieldRecord NacEpisode();

// The grouping output of a record: "DGVP:x DominantServiceLine:x
// DominantNpoc:x ServiceLine:[a,b]", "-" for an absent field.
inline std::string GroupedText(const FieldRecord& record) {
  return kelda_test::FieldsText(record,
                                {"DGVP", "DominantServiceLine", "DominantNpoc", "ServiceLine"});
}

}  // namespace testing_data
}  // namespace kelda

#endif  // KELDA_TESTS_MODES_MODE_TEST_DATA_H_
