#include "modes/output_code_mapping.h"

#include <algorithm>
#include <vector>

#include "model/field_names.h"

namespace kelda {

bool OutputCodeMapping::MapDominantServiceLine(FieldRecord& record) const {
  if (outputCodes_ == nullptr) return false;
  std::string& serviceLine = record.TakeValue(field_names::kDominantServiceLine);
  auto found = outputCodes_->find(serviceLine);
  if (found != outputCodes_->end()) serviceLine = found->second;
  return true;
}

bool OutputCodeMapping::FinishServiceLines(FieldRecord& episode) const {
  if (outputCodes_ == nullptr) return false;
  // Taken: from here on the episode reports the list, empty if need be.
  std::vector<std::string>& serviceLines = episode.TakeList(field_names::kServiceLine);
  for (std::string& code : serviceLines) {
    auto found = outputCodes_->find(code);
    if (found != outputCodes_->end()) code = found->second;
  }
  // std::string orders by unsigned byte value, a prefix before its
  // extensions, whatever the signedness of char.
  std::sort(serviceLines.begin(), serviceLines.end());
  return true;
}

}  // namespace kelda
