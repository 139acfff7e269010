#ifndef KELDA_PLUGIN_PREPARED_RELEASE_H_
#define KELDA_PLUGIN_PREPARED_RELEASE_H_

#include <map>
#include <string>

#include "modes/apc_processor.h"
#include "modes/mode_processor.h"
#include "modes/nac_processor.h"
#include "refdata/reference_data.h"

namespace kelda {

// One preparation's result: the reference data with both modes prepared on
// it. Built aside by one CS_Prepare, then published and never changed again,
// so any number of threads may read it; the modes borrow from
// `referenceData`, which therefore lives exactly as long as they do.
//
// A release that holds no data answers as the processor did before any
// successful load: with `modes` empty every group name is unknown; with both
// modes registered but unprepared (a load that failed after an earlier one
// succeeded) every spell is declined and the schema shows the fixed entries.
struct PreparedRelease {
  PreparedRelease() = default;
  PreparedRelease(const PreparedRelease&) = delete;
  PreparedRelease& operator=(const PreparedRelease&) = delete;

  // Adds both modes to `modes` (a name already there stays as it is).
  void RegisterModes();

  // Loads `directory` (ending in a separator) with `referenceData.dataKey`;
  // when the data loaded, sets `dataLoaded`, registers both modes and
  // prepares each. True when the data loaded and both modes prepared.
  bool LoadAndPrepare(const std::string& directory);

  ReferenceData referenceData;
  // Registered modes, by name; the entries point at the members below.
  std::map<std::string, IModeProcessor*, std::less<>> modes;
  NacProcessor nacMode;
  ApcProcessor apcMode;
  // True when `referenceData` loaded: only then may a mode group.
  bool dataLoaded = false;
};

}  // namespace kelda

#endif  // KELDA_PLUGIN_PREPARED_RELEASE_H_
