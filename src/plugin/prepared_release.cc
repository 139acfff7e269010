/*
 * Loads the reference data first, then registers and prepares the modes that borrow from it.
 */
#include "plugin/prepared_release.h"

namespace kelda {

void PreparedRelease::RegisterModes() {
  modes.emplace(nacMode.Name(), &nacMode);
  modes.emplace(apcMode.Name(), &apcMode);
}

bool PreparedRelease::LoadAndPrepare(const std::string& directory) {
  if (!referenceData.Load(directory).ok()) return false;
  dataLoaded = true;
  RegisterModes();
  bool prepared = true;
  // Prepare is the left operand, so one failed mode does not keep the next from being prepared.
  for (auto& entry : modes) prepared = entry.second->Prepare(referenceData) && prepared;
  return prepared;
}

}  // namespace kelda
