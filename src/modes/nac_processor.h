#ifndef KELDA_MODES_NAC_PROCESSOR_H_
#define KELDA_MODES_NAC_PROCESSOR_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "modes/episode_dominance.h"
#include "modes/mode_processor.h"
#include "modes/npoc_mapping.h"
#include "modes/output_code_mapping.h"
#include "modes/procedure_hierarchy.h"
#include "modes/service_line_rules.h"
#include "rules/code_to_group_lookup.h"
#include "rules/evaluation_context.h"
#include "validation/episode_validator.h"

namespace kelda {

// Non-admitted consultations: only the spell's first episode is checked and
// grouped. Its first service line, prefixed "NCB", is its dominant service
// line, and the episode stands for the spell in the response.
//
// Owns its validator; every other reference points into the ReferenceData
// given to Prepare, which must outlive the mode and not be reloaded before
// Reset. Prepare and Reset run alone; Process is const and may then run on
// many threads, each on its own spell. A component whose preparation did
// not run does nothing during Process.
class NacProcessor final : public IModeProcessor {
 public:
  NacProcessor() = default;
  NacProcessor(const NacProcessor&) = delete;
  NacProcessor& operator=(const NacProcessor&) = delete;

  const char* Name() const override;
  const char* Description() const override;
  // Resets, then prepares the validator, the lookup ("Approach", "Site"),
  // "ProcHier", the "NAC" rule set, "KELDA_dom" (required though unused)
  // and the two mapping tables, in that order, stopping at the first that
  // is missing. The field lists are filled only when every step succeeded.
  bool Prepare(const ReferenceData& data) override;
  // Declined, changing nothing, for a spell without episodes. Stopped when a
  // rule cannot read the first episode's trigger position: the episode keeps
  // what grouping had done to it, its success flag is not set and it does
  // not stand for the spell.
  GroupingResult Process(Spell& spell, EvaluationTrace* trace = nullptr) const override;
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
  void PrepareValidation(const ReferenceData& data);
  bool CheckEpisode(FieldRecord& episode) const;
  void GroupEpisode(FieldRecord& episode, EvaluationContext& context) const;

  std::unique_ptr<EpisodeValidator> validator;
  CodeToGroupLookup lookup;
  ProcedureHierarchy procedureHierarchy;
  ServiceLineRules serviceLineRules;  // points at `lookup`
  EpisodeDominance episodeDominance;
  NpocMapping npocMapping;
  OutputCodeMapping outputCodeMapping;
  std::vector<std::string> outputEpisodeFields;
  std::vector<std::string> outputSpellFields;
  std::vector<std::string> inputEpisodeFields;
  std::vector<std::string> inputSpellFields;
};

}  // namespace kelda

#endif  // KELDA_MODES_NAC_PROCESSOR_H_
