#include "modes/apc_processor.h"

namespace kelda {

const char* ApcProcessor::Name() const { return "APC"; }
const char* ApcProcessor::Description() const { return "Admitted Patient Care (APC)"; }
bool ApcProcessor::Prepare(const ReferenceData& data) {
  (void)data;
  return false;
}
bool ApcProcessor::Process(Spell& spell) const {
  (void)spell;
  return true;
}
int32_t ApcProcessor::MaxEpisodes() const { return 87; }
bool ApcProcessor::HideSpellOutput() const { return false; }
void ApcProcessor::Reset() {}

}  // namespace kelda
