/*
 * Supplies the data set that the loader tests start from, writes it to disk and turns loaded rule
 * sets back into text. A test takes the minimal texts, edits the map and hands it to
 * WriteDataFiles; after loading, DumpRuleSet allows a whole rule set to be compared as one string.
 */
#include "refdata/reference_data_test_files.h"

#include <gtest/gtest.h>

#include "support/data_files.h"

namespace kelda_test {

// The texts depend on each other: CabgProc needs the list ProcHier, and the trigger rule needs
// CabgProc and AnyEpisode. Renaming one of them in a single place makes the load end with
// ListMissing or RuleMissing.
DataFileTexts MinimalDataFiles() {
  return {
      {kelda::kValidationListsFile, "SEX,1\nSEX,2\nAge,40\n"},
      {kelda::kListsFile, "Approach,Y531,1\nSite,Z943,1\nProcHier,K401,5\n"},
      {kelda::kRuleDefinitionsFile,
       "AnyEpisode,True,,,,,\n"
       "CabgProc,DataItemInList,Procedure,1,24,,ProcHier\n"},
      {kelda::kTriggerRulesFile,
       "Mode,Set,Key,Rule,ServiceLine,Unused,Gate,Label\n"
       "APC,Default,Cardiac,CabgProc,NCBPS13A,,AnyEpisode,Cardiac surgery\n"},
      {kelda::kServiceLineToNpocFile, "NCBPS13A,A\n"},
      {kelda::kServiceLineToOutputCodeFile, "NCBPS13A,13A\n"},
  };
}

void WriteDataFiles(const TemporaryFolder& dir, const DataFileTexts& files) {
  for (const auto& file : files) {
    // A failed write is recorded and the remaining files are still written.
    EXPECT_TRUE(WriteEncipheredFile(dir.path() + file.first, file.second, kelda::kDefaultDataKey))
        << file.first;
  }
}

std::string RuleNameOf(const kelda::ReferenceData& data, const kelda::ConditionList* conditions) {
  for (const auto& rule : data.ruleDefinitions) {
    // Matches by address, not by contents, because two rules may hold equal conditions.
    if (&rule.second == conditions) return rule.first;
  }
  return conditions == nullptr ? "<null>" : "<dangling>";
}

// The minimal data gives "Cardiac: AnyEpisode(CabgProc=NCBPS13A)" for the set APC/Default.
std::string DumpRuleSet(const kelda::ReferenceData& data, const kelda::RuleSet& set) {
  std::string dump;
  for (const auto& rule : set) {
    if (!dump.empty()) dump += "; ";
    dump += rule.first + ":";
    for (const kelda::TriggerEntry& entry : rule.second) {
      dump += " " + RuleNameOf(data, entry.gate) + "(";
      for (size_t i = 0; i < entry.outputs.size(); ++i) {
        if (i > 0) dump += ",";
        dump += RuleNameOf(data, entry.outputs[i].conditions) + "=" + entry.outputs[i].code;
      }
      dump += ")";
    }
  }
  return dump;
}

}  // namespace kelda_test
