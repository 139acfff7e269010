// TriggerAndRulesToHrg.csv.enc, one header line, rows of 8 or more fields:
//   mode, rule-set name, rule key, output rule, service line, (unread),
//   gate rule, label
// Consecutive rows of one rule key with the same gate rule form one entry
// whose outputs keep file order; another gate, or a return to an earlier
// one, starts a new entry. Rows of a mode beginning "Core" or "URad" in the
// set "Combination" are filed under the set "OPCS". A rule name absent from
// the rule definitions ends the load.
#include <string_view>

#include "refdata/reference_data.h"
#include "refdata/row_rule_reader.h"
#include "refdata/table_name_index.h"

namespace kelda {
namespace {

bool RenamesCombinationSet(std::string_view mode) {
  return mode.compare(0, 4, "Core") == 0 || mode.compare(0, 4, "URad") == 0;
}

}  // namespace

LoadStatus ReferenceData::LoadTriggerRules(const std::string& path, FileReport* report) {
  return FillTriggerRules(path, report, nullptr);
}

LoadStatus ReferenceData::FillTriggerRules(const std::string& path, FileReport* report,
                                           const RuleNames* rules) {
  ruleSets.clear();
  RowRuleReader reader(8, -1, report);
  CsvOptions options;
  options.skipHeader = true;
  if (!reader.Open(path, dataKey, options)) return LoadStatus::FileNotOpened;

  RuleNames rulesOfTable;
  if (rules == nullptr) {
    rulesOfTable = RuleNames(ruleDefinitions);
    rules = &rulesOfTable;
  }
  const RuleNames& rulesByName = *rules;
  bool failed = false;
  // Rows of one rule key usually follow each other: the three lookups are
  // redone only when mode, set name or key change.
  std::string currentMode;
  std::string currentSet;
  std::string currentKey;
  Rule* entries = nullptr;
  while (reader.NextRow()) {
    const auto& fields = reader.fields();
    if (fields[4].empty()) {
      reader.Skip(RowSkipReason::EmptyServiceLine);
      continue;
    }
    const ConditionList* output = rulesByName.Find(fields[3]);
    const ConditionList* gate = rulesByName.Find(fields[6]);
    if (output == nullptr || gate == nullptr) {
      if (output == nullptr) reader.Unresolved(UnresolvedName::Kind::RuleName, fields[3]);
      if (gate == nullptr) reader.Unresolved(UnresolvedName::Kind::RuleName, fields[6]);
      failed = true;
      if (!reader.reporting()) break;
      continue;
    }
    if (failed) continue;

    if (entries == nullptr || fields[2] != currentKey || fields[1] != currentSet ||
        fields[0] != currentMode) {
      currentMode = fields[0];
      currentSet = fields[1];
      currentKey = fields[2];
      const bool renamed = RenamesCombinationSet(currentMode) && currentSet == "Combination";
      RuleSet& set = ruleSets[currentMode][renamed ? std::string("OPCS") : currentSet];
      entries = &set[currentKey];
    }
    if (entries->empty() || entries->back().gate != gate) {
      entries->push_back(TriggerEntry{gate, {}});
    }
    entries->back().outputs.push_back(
        RuleOutput{std::string(fields[4]), std::string(fields[7]), output});
  }
  return failed ? LoadStatus::RuleMissing : LoadStatus::Loaded;
}

}  // namespace kelda
