#include "modes/procedure_hierarchy.h"

#include <cstdint>
#include <string>
#include <vector>

#include "model/field_names.h"

namespace kelda {

bool ProcedureHierarchy::Prepare(const ReferenceData& data) {
  auto found = data.codeLists.find("ProcHier");
  procHier_ = found == data.codeLists.end() ? nullptr : &found->second;
  return procHier_ != nullptr;
}

bool ProcedureHierarchy::DeriveDgvp(FieldRecord& episode) const {
  if (procHier_ == nullptr) return false;
  // Both taken: rules read them, and "DGVP" is reported when asked for.
  const FieldList& procedures = episode.TakeList(FieldId::kProcedure);
  FieldValue& dgvp = episode.TakeValue(FieldId::kDgvp);
  // Strictly greater: the first of equal ranks wins and -1 never does.
  // Written once, after the choice.
  int32_t best = -1;
  const FieldValue* winner = nullptr;
  for (const FieldValue& code : procedures) {
    auto found = procHier_->find(code);
    if (found != procHier_->end() && found->second > best) {
      best = found->second;
      winner = &code;
    }
  }
  if (winner != nullptr) dgvp.assign(*winner);
  return true;
}

}  // namespace kelda
