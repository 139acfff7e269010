#include "refdata/shared_file_open.h"

#ifdef _WIN32
#include <share.h>
#endif

namespace kelda {

std::FILE* OpenSharedForReading(const std::string& path) {
#ifdef _WIN32
  // The host may hold the data files open while a release is replaced.
  return _fsopen(path.c_str(), "rb", _SH_DENYNO);
#else
  return std::fopen(path.c_str(), "rb");
#endif
}

}  // namespace kelda
