#include "modes/nac_processor.h"

namespace kelda {

const char* NacProcessor::Name() const { return "NAC"; }
const char* NacProcessor::Description() const { return "Non-Admitted Consultations (NAC)"; }
bool NacProcessor::Prepare(const ReferenceData& data) {
  (void)data;
  return false;
}
bool NacProcessor::Process(Spell& spell) const { return !spell.episodes.empty(); }
int32_t NacProcessor::MaxEpisodes() const { return 1; }
bool NacProcessor::HideSpellOutput() const { return true; }
void NacProcessor::Reset() {}

}  // namespace kelda
