/*
 * Declares a mode that hands out its four field lists by address, so the pointers are never null
 * and stay the same while the object lives, and a caller sees later changes to the lists.
 */
#ifndef KELDA_MODES_APC_PROCESSOR_H_
#define KELDA_MODES_APC_PROCESSOR_H_

#include "modes/mode_processor.h"

namespace kelda {

// Placeholder until the mode exists.
class ApcProcessor final : public IModeProcessor {
 public:
  const char* Name() const override;
  const char* Description() const override;
  bool Prepare(const ReferenceData& data) override;
  bool Process(Spell& spell) const override;
  const std::vector<std::string>* OutputSpellFields() const override { return &outputSpellFields; }
  const std::vector<std::string>* OutputEpisodeFields() const override {
    return &outputEpisodeFields;
  }
  const std::vector<std::string>* InputSpellFields() const override { return &inputSpellFields; }
  const std::vector<std::string>* InputEpisodeFields() const override {
    return &inputEpisodeFields;
  }
  int32_t MaxEpisodes() const override;
  bool HideSpellOutput() const override;
  void Reset() override;

 private:
  // Members rather than temporaries, because the accessors return their addresses; a pointer
  // obtained from one must not outlive the mode.
  std::vector<std::string> outputEpisodeFields;
  std::vector<std::string> outputSpellFields;
  std::vector<std::string> inputEpisodeFields;
  std::vector<std::string> inputSpellFields;
};

}  // namespace kelda

#endif  // KELDA_MODES_APC_PROCESSOR_H_
