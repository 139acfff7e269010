#include "modes/npoc_mapping.h"

#include "model/field_names.h"

namespace kelda {

bool NpocMapping::SetDominantNpoc(FieldRecord& record) const {
  if (npocs_ == nullptr) return false;
  const std::string& serviceLine = record.TakeValue(field_names::kDominantServiceLine);
  auto found = npocs_->find(serviceLine);
  if (found != npocs_->end()) record.SetValue(field_names::kDominantNpoc, found->second);
  return true;
}

}  // namespace kelda
