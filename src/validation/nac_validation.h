#ifndef KELDA_VALIDATION_NAC_VALIDATION_H_
#define KELDA_VALIDATION_NAC_VALIDATION_H_

#include <memory>

#include "model/field_record.h"
#include "refdata/reference_data.h"
#include "validation/episode_validator.h"

namespace kelda {

// The checks of non-admitted consultations. Same threading rules as the APC
// checks: they write only into the episode they are given.

// A validator holding the NAC field rules, in checking order. A rule whose
// validation list the store lacks is left out and its field goes unchecked.
std::unique_ptr<EpisodeValidator> MakeNacValidator(const ReferenceData& data);

// Whether `episode` may be grouped: the validator's rules, then "PROCODET"
// (taken), which must not be empty. There is no primary-diagnosis check.
// False at once when `validator` is null.
bool CheckNacEpisode(const EpisodeValidator* validator, FieldRecord& episode);

}  // namespace kelda

#endif  // KELDA_VALIDATION_NAC_VALIDATION_H_
