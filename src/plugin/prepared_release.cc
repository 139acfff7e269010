#include "plugin/prepared_release.h"

namespace kelda {

void PreparedRelease::RegisterModes() {
  modes.emplace(nacMode.Name(), &nacMode);
  modes.emplace(apcMode.Name(), &apcMode);
}

}  // namespace kelda
