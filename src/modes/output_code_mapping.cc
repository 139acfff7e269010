#include "modes/output_code_mapping.h"

#include <algorithm>
#include <vector>

#include "model/field_names.h"
#include "modes/text_key_lookup.h"

namespace kelda {

bool OutputCodeMapping::MapDominantServiceLine(FieldRecord& record) const {
  if (outputCodes_ == nullptr) return false;
  FieldValue& serviceLine = record.TakeValue(FieldId::kDominantServiceLine);
  auto found = FindByText(*outputCodes_, serviceLine);
  if (found != outputCodes_->end()) serviceLine.assign(found->second);
  return true;
}

bool OutputCodeMapping::FinishServiceLines(FieldRecord& episode) const {
  if (outputCodes_ == nullptr) return false;
  // Taken: from here on the episode reports the list, empty if need be.
  FieldList& serviceLines = episode.TakeList(FieldId::kServiceLine);
  for (FieldValue& code : serviceLines) {
    auto found = FindByText(*outputCodes_, code);
    if (found != outputCodes_->end()) code.assign(found->second);
  }
  // std::string orders by unsigned byte value, a prefix before its
  // extensions, whatever the signedness of char.
  std::sort(serviceLines.begin(), serviceLines.end());
  return true;
}

}  // namespace kelda
