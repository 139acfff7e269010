/*
 * Borrows the rank list from the reference data, then scans an episode's service lines once for
 * the best-ranked code and writes it as the dominant one.
 */
#include "modes/episode_dominance.h"

#include <cstdint>
#include <string>
#include <vector>

#include "model/field_names.h"

namespace kelda {

bool EpisodeDominance::Prepare(const ReferenceData& data) {
  auto found = data.codeLists.find("KELDA_dom");
  ranks_ = found == data.codeLists.end() ? nullptr : &found->second;
  return ranks_ != nullptr;
}

bool EpisodeDominance::ChooseDominant(FieldRecord& episode) const {
  if (ranks_ == nullptr) return false;
  const FieldList* serviceLines = episode.FindList(FieldId::kServiceLine);
  if (serviceLines == nullptr) return false;
  // Strictly greater: the first of equal ranks wins and -1 never does.
  // Written once, after the choice.
  int32_t best = -1;
  const FieldValue* winner = nullptr;
  for (const FieldValue& code : *serviceLines) {
    auto found = ranks_->find(code);
    // Codes missing from the rank list are skipped. With ranks 3, 5, 5 the second code wins, as
    // the third is not greater.
    if (found != ranks_->end() && found->second > best) {
      best = found->second;
      winner = &code;
    }
  }
  if (winner == nullptr) return false;
  episode.SetValue(FieldId::kDominantServiceLine, *winner);
  return true;
}

}  // namespace kelda
