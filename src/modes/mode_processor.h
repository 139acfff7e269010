#ifndef KELDA_MODES_MODE_PROCESSOR_H_
#define KELDA_MODES_MODE_PROCESSOR_H_

#include <cstdint>
#include <string>
#include <vector>

#include "model/spell.h"
#include "modes/grouping_result.h"
#include "refdata/reference_data.h"
#include "rules/evaluation_context.h"

namespace kelda {

// A grouping mode. The processor owns one object of each mode.
//
// Prepare runs after every successful data load, never alongside anything
// else; it takes references into `data` that stay valid until the next
// load, and refills the four field lists. Process may then run on many
// threads at once: it writes only into the spell it is given. The field
// lists are owned by the mode, empty until a Prepare ran to its end.
class IModeProcessor {
 public:
  virtual ~IModeProcessor() = default;

  virtual const char* Name() const = 0;
  virtual const char* Description() const = 0;
  virtual bool Prepare(const ReferenceData& data) = 0;
  // Groups the spell, declines it, or stops part-way (GroupingResult).
  // `trace`, null when grouping, receives every step; it changes no answer.
  virtual GroupingResult Process(Spell& spell, EvaluationTrace* trace = nullptr) const = 0;
  virtual const std::vector<std::string>* OutputSpellFields() const = 0;
  virtual const std::vector<std::string>* OutputEpisodeFields() const = 0;
  virtual const std::vector<std::string>* InputSpellFields() const = 0;
  virtual const std::vector<std::string>* InputEpisodeFields() const = 0;
  virtual int32_t MaxEpisodes() const = 0;
  virtual bool HideSpellOutput() const = 0;

  // Back to the constructed, unprepared state: every borrowed reference
  // dropped, field lists empty. Called before the store is reloaded.
  virtual void Reset() = 0;
};

}  // namespace kelda

#endif  // KELDA_MODES_MODE_PROCESSOR_H_
