#ifndef KELDA_REFDATA_REFERENCE_DATA_H_
#define KELDA_REFDATA_REFERENCE_DATA_H_

#include <cstdint>
#include <string>

#include <boost/unordered_map.hpp>

#include "refdata/load_report.h"
#include "refdata/rule_tables.h"
#include "refdata/table_name_index.h"

namespace kelda {

inline constexpr const char* kDefaultDataKey = "KTV_5917quillbne";

// The six data files, in load order.
inline constexpr const char* kValidationListsFile = "ValidationLists.csv.enc";
inline constexpr const char* kListsFile = "Lists.csv.enc";
inline constexpr const char* kRuleDefinitionsFile = "RuleDefs.csv.enc";
inline constexpr const char* kTriggerRulesFile = "TriggerAndRulesToHrg.csv.enc";
inline constexpr const char* kServiceLineToNpocFile = "ServiceLineToNPoC.csv.enc";
inline constexpr const char* kServiceLineToOutputCodeFile = "ServiceLineToOutputCode.csv.enc";
inline constexpr const char* kDataFiles[6] = {kValidationListsFile,   kListsFile,
                                              kRuleDefinitionsFile,   kTriggerRulesFile,
                                              kServiceLineToNpocFile, kServiceLineToOutputCodeFile};

// The error text of a rule condition whose list is not in the code lists.
inline constexpr const char* kListMissingMessage = "Rule missing from list table";

// The six reference tables that grouping and validation read.
//
// Load rebuilds every table from the six enciphered files of a data
// directory. Between loads the tables are read-only and may be read from any
// number of threads. Consumers keep pointers to entry values (a code list, a
// rule set, a mapping table); those pointers stay valid until the next Load
// starts and must be taken again after a Load that succeeded. Load must not
// run while anything reads the tables.
//
// Tests and tools may fill the tables directly.
class ReferenceData {
 public:
  ReferenceData() = default;
  ReferenceData(const ReferenceData&) = delete;
  ReferenceData& operator=(const ReferenceData&) = delete;

  // Reads the six files, in a fixed order, each path being `directory`
  // followed directly by the file name (so `directory` ends in a path
  // separator). All six loaders run even when one fails to open; a broken
  // rule reference ends the load at once, leaving the later tables as they
  // were. Never throws for bad data. `report`, when given, is replaced by
  // what each file did.
  LoadResult Load(const std::string& directory, LoadReport* report = nullptr);

  // Empties all six tables.
  void Clear();

  // The loaders that Load runs, one per file, each given the file's full
  // path. Each empties its table first and returns false (table empty) when
  // the file cannot be opened. The rule loaders also report a name that does
  // not resolve, which ends the load; their table then holds the rows before
  // it. `report` may be null.
  bool LoadValidationLists(const std::string& path, FileReport* report = nullptr);
  bool LoadLists(const std::string& path, FileReport* report = nullptr);
  LoadStatus LoadRuleDefinitions(const std::string& path, FileReport* report = nullptr);
  LoadStatus LoadTriggerRules(const std::string& path, FileReport* report = nullptr);
  bool LoadServiceLineToNpoc(const std::string& path, FileReport* report = nullptr);
  bool LoadServiceLineToOutputCode(const std::string& path, FileReport* report = nullptr);

  boost::unordered_map<std::string, ValidationList> validationLists;
  // Every code of the code lists, once; the loaded lists borrow its copies
  // (lists filled directly keep codes of their own).
  CodeDictionary codeDictionary;
  // The memory of the loaded code lists, freed as a whole.
  TableArena codeListMemory;
  boost::unordered_map<std::string, CodeList> codeLists;
  boost::unordered_map<std::string, ConditionList> ruleDefinitions;
  boost::unordered_map<std::string, RuleSetsByName> ruleSets;  // mode -> set name -> set
  boost::unordered_map<std::string, std::string> npocByServiceLine;
  boost::unordered_map<std::string, std::string> outputCodeByServiceLine;

  // The Blowfish key of every data file. Set before Load; never printed.
  std::string dataKey = kDefaultDataKey;

 private:
  using CodeListNames = TableNameIndex<boost::unordered_map<std::string, CodeList>>;
  using RuleNames = TableNameIndex<boost::unordered_map<std::string, ConditionList>>;

  // The loaders as Load chains them: a loader gathers the names of the
  // table it fills as it meets them, and the next loader resolves names
  // through that index instead of gathering them again. `lists` and
  // `rules` may be null, and are then gathered from the table.
  bool FillCodeLists(const std::string& path, FileReport* report, CodeListNames* names);
  LoadStatus FillRuleDefinitions(const std::string& path, FileReport* report,
                                 const CodeListNames* lists, RuleNames* names);
  LoadStatus FillTriggerRules(const std::string& path, FileReport* report, const RuleNames* rules);
};

}  // namespace kelda

#endif  // KELDA_REFDATA_REFERENCE_DATA_H_
