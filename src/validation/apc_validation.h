#ifndef KELDA_VALIDATION_APC_VALIDATION_H_
#define KELDA_VALIDATION_APC_VALIDATION_H_

#include <memory>

#include "model/field_record.h"
#include "model/spell.h"
#include "refdata/reference_data.h"
#include "validation/episode_validator.h"

namespace kelda {

// The checks of admitted patient care. All of them write only into the
// records they are given; the validator is read-only, so they may run on
// many threads at once, each on its own spell.

// A validator holding the APC field rules, in checking order. A rule whose
// validation list the store lacks is left out and its field goes unchecked.
std::unique_ptr<EpisodeValidator> MakeApcValidator(const ReferenceData& data);

// Requires a spell identifier on every episode: the episode's own "SpellId"
// when it has one, else the spell's "Id" (taken). A missing one adds a blank
// "Id" error of section Spell to the episode. The two identifiers are not
// compared. Always true: these errors do not keep an episode from grouping.
bool CheckApcSpell(Spell& spell);

// Whether `episode` may be grouped: the validator's rules, then a primary
// diagnosis (first "Diagnosis" value, list taken) and "PROCODET" (taken).
// Every check runs and reports. False at once when `validator` is null.
bool CheckApcEpisode(const EpisodeValidator* validator, FieldRecord& episode);

}  // namespace kelda

#endif  // KELDA_VALIDATION_APC_VALIDATION_H_
