// TriggerAndRulesToHrg.csv.enc, one header line, rows of 8 or more fields:
//   mode, rule-set name, rule key, output rule, service line, (unread),
//   gate rule, label
// Consecutive rows of one rule key with the same gate rule form one entry
// whose outputs keep file order; another gate, or a return to an earlier
// one, starts a new entry. Rows of a mode beginning "Core" or "URad" in the
// set "Combination" are filed under the set "OPCS". A rule name absent from
// the rule definitions ends the load.
#include "refdata/reference_data.h"
#include "refdata/row_rule_reader.h"

namespace kelda {
namespace {

bool RenamesCombinationSet(const std::string& mode) {
  return mode.compare(0, 4, "Core") == 0 || mode.compare(0, 4, "URad") == 0;
}

}  // namespace

LoadStatus ReferenceData::LoadTriggerRules(const std::string& path, FileReport* report) {
  ruleSets.clear();
  RowRuleReader reader(8, -1, report);
  CsvOptions options;
  options.skipHeader = true;
  if (!reader.Open(path, dataKey, options)) return LoadStatus::FileNotOpened;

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
    auto output = ruleDefinitions.find(fields[3]);
    auto gate = ruleDefinitions.find(fields[6]);
    if (output == ruleDefinitions.end() || gate == ruleDefinitions.end()) {
      if (output == ruleDefinitions.end())
        reader.Unresolved(UnresolvedName::Kind::RuleName, fields[3]);
      if (gate == ruleDefinitions.end())
        reader.Unresolved(UnresolvedName::Kind::RuleName, fields[6]);
      failed = true;
      if (!reader.reporting()) break;
      continue;
    }
    if (failed) continue;

    if (entries == nullptr || fields[2] != currentKey || fields[1] != currentSet ||
        fields[0] != currentMode) {
      const bool renamed = RenamesCombinationSet(fields[0]) && fields[1] == "Combination";
      RuleSet& set = ruleSets[fields[0]][renamed ? std::string("OPCS") : fields[1]];
      entries = &set[fields[2]];
      currentMode = fields[0];
      currentSet = fields[1];
      currentKey = fields[2];
    }
    const ConditionList* gateRule = &gate->second;
    if (entries->empty() || entries->back().gate != gateRule) {
      entries->push_back(TriggerEntry{gateRule, {}});
    }
    entries->back().outputs.push_back(RuleOutput{fields[4], fields[7], &output->second});
  }
  return failed ? LoadStatus::RuleMissing : LoadStatus::Loaded;
}

}  // namespace kelda
