/*
 * Scans the service-line lists of a spell's episodes for the best-ranked code, holding only a
 * pointer to the leader until the scan ends and then storing its text in the spell's own fields.
 */
#include "modes/spell_dominance.h"

#include <cstdint>
#include <string>
#include <vector>

#include "model/field_names.h"

namespace kelda {

bool SpellDominance::Prepare(const ReferenceData& data) {
  auto found = data.codeLists.find("KELDA_dom_sp");
  ranks_ = found == data.codeLists.end() ? nullptr : &found->second;
  return ranks_ != nullptr;
}

bool SpellDominance::ChooseDominant(Spell& spell) const {
  if (ranks_ == nullptr || spell.episodes.empty()) return false;
  // Strictly greater: the first of equal ranks wins and -1 never does.
  // Written once, after the choice.
  int32_t best = -1;
  const FieldValue* winner = nullptr;
  for (const FieldRecord& episode : spell.episodes) {
    const FieldList* serviceLines = episode.FindList(FieldId::kServiceLine);
    if (serviceLines == nullptr) continue;
    for (const FieldValue& code : *serviceLines) {
      auto found = ranks_->find(code);
      // With ranks 3, 7 and 7 in reading order, best goes from -1 to 3 to 7, and the second 7
      // fails the test.
      if (found != ranks_->end() && found->second > best) {
        best = found->second;
        winner = &code;
      }
    }
  }
  if (winner == nullptr) return false;
  spell.fields.SetValue(FieldId::kDominantServiceLine, *winner);
  return true;
}

}  // namespace kelda
