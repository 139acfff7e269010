/*
 * Rebuilds the reference tables in a fixed order, because rule conditions resolve against the code
 * lists and trigger rows against the rule names, both gathered in the steps before. A file that
 * does not open is only remembered and the rest still load, while an unresolved name returns at
 * once.
 */
#include "refdata/reference_data.h"

namespace kelda {

LoadResult ReferenceData::Load(const std::string& directory, LoadReport* report) {
  FileReport* files[6] = {};
  if (report != nullptr) {
    report->files.assign(6, FileReport{});
    for (size_t i = 0; i < 6; ++i) {
      report->files[i].fileName = kDataFiles[i];
      files[i] = &report->files[i];
    }
  }

  bool opened = LoadValidationLists(directory + kValidationListsFile, files[0]);
  CodeListNames listNames;
  // The call stands left of && so that it runs even after an earlier file failed to open.
  opened = FillCodeLists(directory + kListsFile, files[1], &listNames) && opened;

  // The rule tables refer into the lists and into each other, so a name
  // that does not resolve ends the load before anything else is rebuilt.
  RuleNames ruleNames;
  LoadStatus status =
      FillRuleDefinitions(directory + kRuleDefinitionsFile, files[2], &listNames, &ruleNames);
  // When the lists file did not open, the first condition naming a list ends here, so ListMissing
  // can stand in for FileNotOpened.
  if (status == LoadStatus::ListMissing) return LoadResult{status, kListMissingMessage};
  opened = status == LoadStatus::Loaded && opened;
  status = FillTriggerRules(directory + kTriggerRulesFile, files[3], &ruleNames);
  if (status == LoadStatus::RuleMissing) return LoadResult{status, std::string()};
  opened = status == LoadStatus::Loaded && opened;

  opened = LoadServiceLineToNpoc(directory + kServiceLineToNpocFile, files[4]) && opened;
  opened =
      LoadServiceLineToOutputCode(directory + kServiceLineToOutputCodeFile, files[5]) && opened;
  if (!opened) return LoadResult{LoadStatus::FileNotOpened, std::string()};
  return LoadResult{};
}

void ReferenceData::Clear() {
  validationLists.clear();
  codeLists.clear();
  codeDictionary.clear();
  // Loaded lists borrow this memory, so they are cleared before it is released.
  codeListMemory.Release();
  ruleDefinitions.clear();
  ruleSets.clear();
  npocByServiceLine.clear();
  outputCodeByServiceLine.clear();
}

}  // namespace kelda
