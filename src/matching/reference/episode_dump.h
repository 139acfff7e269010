#ifndef KELDA_MATCHING_REFERENCE_EPISODE_DUMP_H_
#define KELDA_MATCHING_REFERENCE_EPISODE_DUMP_H_

#include <string>

#include "model/field_record.h"

namespace kelda {

// Every field (in name order), every error (in order, all members) and the
// success flag of `episode`, one line each, so that two passes over a rule
// set can be compared as texts and the first difference read off.
std::string DumpEpisode(const FieldRecord& episode);

}  // namespace kelda

#endif  // KELDA_MATCHING_REFERENCE_EPISODE_DUMP_H_
