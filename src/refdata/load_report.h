#ifndef KELDA_REFDATA_LOAD_REPORT_H_
#define KELDA_REFDATA_LOAD_REPORT_H_

#include <cstdint>
#include <string>
#include <vector>

namespace kelda {

// How a Load ended.
enum class LoadStatus {
  Loaded,               // all six files opened and every reference resolved
  FileNotOpened,        // at least one file could not be opened
  ListMissing,          // a rule condition names a list absent from the code lists
  RuleMissing,          // a rule-set row names a rule absent from the rule definitions
};

struct LoadResult {
  LoadStatus status = LoadStatus::Loaded;
  // For ListMissing: "Rule missing from list table". For RuleMissing: empty.
  std::string message;

  bool ok() const { return status == LoadStatus::Loaded; }
};

// TODO(refdata): per-file diagnostics for `kelda data check`.
struct LoadReport {};

}  // namespace kelda

#endif  // KELDA_REFDATA_LOAD_REPORT_H_
