#ifndef KELDA_TESTS_VALIDATION_VALIDATION_TEST_DATA_H_
#define KELDA_TESTS_VALIDATION_VALIDATION_TEST_DATA_H_

#include <string>

#include "model/field_record.h"
#include "refdata/reference_data.h"
#include "validation/episode_validator.h"

namespace kelda {
namespace testing_data {

// Fills every validation list the two modes name, with a few codes each.
void FillValidationLists(ReferenceData& data);

// An APC episode that passes every check.
FieldRecord ValidApcEpisode();
// A NAC episode that passes every check.
FieldRecord ValidNacEpisode();

// The validator's fields in order, "?" after those that may be blank.
std::string RulesText(const EpisodeValidator& validator);

}  // namespace testing_data
}  // namespace kelda

#endif  // KELDA_TESTS_VALIDATION_VALIDATION_TEST_DATA_H_
