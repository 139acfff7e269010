#ifndef KELDA_REFDATA_LOAD_REPORT_H_
#define KELDA_REFDATA_LOAD_REPORT_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kelda {

// How a Load ended.
enum class LoadStatus {
  Loaded,         // all six files opened and every reference resolved
  FileNotOpened,  // at least one file could not be opened
  ListMissing,    // a rule condition names a list absent from the code lists
  RuleMissing,    // a rule-set row names a rule absent from the rule definitions
};

struct LoadResult {
  LoadStatus status = LoadStatus::Loaded;
  // For ListMissing: "Rule missing from list table". For RuleMissing: empty.
  std::string message;

  bool ok() const { return status == LoadStatus::Loaded; }
};

// What a Load did with each file, for data authors (`kelda data check`).
// Filled only when a report is passed to ReferenceData::Load; the plug-in
// passes none. Lines are 1-based lines of the deciphered file.

// How reading one file ended.
enum class FileEnd {
  NotRead,         // the load ended at an error in an earlier file
  NotOpened,       // missing or unreadable; its table is empty
  EndOfData,       // every row was read
  TrailingFiller,  // stopped at blank or filler lines that end the file
  RowRuleBroken,   // stopped at a row with the wrong field count; the rest is ignored
  ReferenceError,  // stopped at a list or rule name that does not resolve
};

enum class RowSkipReason {
  EmptyRuleName,         // rule definitions: column 1 empty
  UnknownConditionType,  // rule definitions: column 2 names none of the ten types
  EmptyServiceLine,      // rule sets: column 5 empty; mappings: column 1 empty
};

struct SkippedRow {
  uint32_t line = 0;
  RowSkipReason reason = RowSkipReason::EmptyRuleName;
  std::string detail;  // the unknown type name, else empty
};

struct UnresolvedName {
  enum class Kind { ListName, RuleName };
  uint32_t line = 0;
  Kind kind = Kind::ListName;
  std::string name;
  // True for names met while scanning on after the error that ended the
  // load; the plug-in never reads that far.
  bool afterError = false;
};

// Where a cell of a loaded rule condition got its value: the row (and its
// rule name) that last set it. An empty cell, or a list cell that is empty or
// "Default", keeps the value of the row before, whatever that row's rule.
struct CellOrigin {
  uint32_t line = 0;  // 0: no row set it (the loader's initial value)
  std::string rule;
};

struct ConditionOrigin {
  uint32_t line = 0;  // the row of the condition itself
  CellOrigin list;
  CellOrigin firstPosition;
  CellOrigin lastPosition;
  CellOrigin threshold;
  bool numbersUnreadable = false;  // a number cell did not convert: positions 1, threshold 0
};

struct FileReport {
  std::string fileName;
  int32_t minFields = 0;  // the row rule: field counts a row must have
  int32_t maxFields = 0;  // -1: no upper limit
  FileEnd end = FileEnd::NotRead;
  uint32_t rowsRead = 0;     // rows that met the row rule, skipped ones included
  uint32_t rowsSkipped = 0;  // of those, rows that added nothing
  // For TrailingFiller, RowRuleBroken and ReferenceError: the stopping row.
  uint32_t stopLine = 0;
  int32_t stopFieldCount = 0;
  uint32_t rowsIgnored = 0;  // rows after the stopping row
  // Rows whose last field ends in a carriage return (Windows line ends): the
  // byte is kept, so such codes and names match nothing.
  uint32_t rowsEndingInCarriageReturn = 0;
  uint32_t firstCarriageReturnLine = 0;
  std::vector<SkippedRow> skipped;
  std::vector<UnresolvedName> unresolved;
  // Rule definitions only: per rule name, one entry per loaded condition, in
  // order.
  std::map<std::string, std::vector<ConditionOrigin>> conditionOrigins;

  uint32_t rowsLoaded() const { return rowsRead - rowsSkipped; }
};

// One FileReport per data file, in load order.
struct LoadReport {
  std::vector<FileReport> files;
};

}  // namespace kelda

#endif  // KELDA_REFDATA_LOAD_REPORT_H_
