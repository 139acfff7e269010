#include "modes/npoc_mapping.h"

namespace kelda {

bool NpocMapping::SetDominantNpoc(FieldRecord& record) const {
  if (npocs_ == nullptr) return false;
  const std::string& serviceLine = record.values["DominantServiceLine"];
  auto found = npocs_->find(serviceLine);
  if (found != npocs_->end()) record.values["DominantNpoc"] = found->second;
  return true;
}

}  // namespace kelda
