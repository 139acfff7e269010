#ifndef KELDA_TOOLS_KELDA_HOST_GROUP_CSV_HEADER_H_
#define KELDA_TOOLS_KELDA_HOST_GROUP_CSV_HEADER_H_

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "group_column_map.h"
#include "group_csv_layout.h"
#include "group_mode_schema.h"

namespace kelda_tool {

// The header of a CSV extract read against the fields that grouping knows:
// the input episode fields of every mode in the schema, and those grouping
// reads although the schema does not list them ("SpellId",
// "GateTriggerField", "GateTriggerPos", "DGVP", "DominantServiceLine",
// "DominantNpoc", "Loopback1" to "Loopback3"; the lists "ServiceLine" and
// <list>"Old" for each list field). A column names a field by a --map rule,
// or by the field's name ignoring case and surrounding spaces (NAME_N for
// element N of a list). Other columns are sent under their own header text,
// as before (NAME_N as an element of the list NAME).
//
// When two columns give the same field (or the same element of a list), the
// one a rule maps wins, then the one spelled exactly as the field, then the
// first; the others are not sent.
struct CsvHeaderReading {
  CsvLayout layout;
  bool hasSpellId = false;
  std::set<std::string> fields;           // known fields that have a column
  std::vector<std::string> looseMatches;  // "\" SEX\" as SEX"
  std::vector<std::string> ambiguities;   // one message per field given twice
  // Known fields with their header texts, and the other header texts, in
  // column order, to tell what the plug-in does not read in a mode.
  std::vector<std::pair<std::string, std::string>> knownColumns;  // field, header text
  std::vector<std::string> otherColumns;
};

CsvHeaderReading ReadCsvHeader(const CsvRow& header, const GroupSchema& schema,
                               const ColumnMap& map);

// What the header means for grouping in one mode.
struct CsvHeaderVerdict {
  std::vector<std::string> notes;  // said once per file, not counted
  std::string missingRequired;     // an input problem when not empty
  bool strictFailure = false;      // what --strict-header refuses: missing required fields,
                                   // ambiguous columns
};

CsvHeaderVerdict JudgeCsvHeader(const CsvHeaderReading& reading, const ModeSchema& mode);

// The mode a header is for: the one whose own fields (not the other mode's)
// it has, while it has none of the other's. False, with `reason` saying what
// was seen, when the header does not tell.
bool GuessModeFromHeader(const CsvHeaderReading& reading, const GroupSchema& schema,
                         std::string& mode, std::string& reason);

// Every field name grouping knows, and those of them that are lists.
std::vector<std::string> FieldsGroupingReads(const GroupSchema& schema);
std::vector<std::string> ListFieldsGroupingReads(const GroupSchema& schema);

// Splits "Diagnosis_12" into "Diagnosis" and 12; false for any other shape.
bool SplitNumberedName(const std::string& header, std::string& name, std::uint64_t& number);

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_HOST_GROUP_CSV_HEADER_H_
