/*
 * Looks up the record's dominant service line by text and copies a hit into DominantNpoc; a miss
 * keeps any earlier value and still returns true.
 */
#include "modes/npoc_mapping.h"

#include "model/field_names.h"
#include "modes/text_key_lookup.h"

namespace kelda {

bool NpocMapping::SetDominantNpoc(FieldRecord& record) const {
  if (npocs_ == nullptr) return false;
  const FieldValue& serviceLine = record.TakeValue(FieldId::kDominantServiceLine);
  auto found = FindByText(*npocs_, serviceLine);
  if (found != npocs_->end()) record.SetValue(FieldId::kDominantNpoc, found->second);
  return true;
}

}  // namespace kelda
