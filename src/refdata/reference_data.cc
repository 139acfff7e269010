#include "refdata/reference_data.h"

namespace kelda {

// Placeholder until the loaders exist.
LoadResult ReferenceData::Load(const std::string& directory, LoadReport* report) {
  (void)directory;
  (void)report;
  Clear();
  return LoadResult{LoadStatus::FileNotOpened, ""};
}

void ReferenceData::Clear() {
  validationLists.clear();
  codeLists.clear();
  ruleDefinitions.clear();
  ruleSets.clear();
  npocByServiceLine.clear();
  outputCodeByServiceLine.clear();
}

}  // namespace kelda
