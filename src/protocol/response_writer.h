#ifndef KELDA_PROTOCOL_RESPONSE_WRITER_H_
#define KELDA_PROTOCOL_RESPONSE_WRITER_H_

#include <string>
#include <string_view>
#include <vector>

#include "model/field_error.h"
#include "model/field_record.h"
#include "model/spell.h"
#include "protocol/json_writer.h"
#include "protocol/request_reader.h"

namespace kelda {

// Writes member `name` of `record` by its field type: a String field from
// its single values, a StringArray field from its lists, and nothing when
// the record lacks it there or the name has no type.
void WriteField(std::string_view name, const FieldRecord& record, JsonWriter& writer);

// The output field lists of the mode that grouped the spell.
struct OutputFields {
  const std::vector<std::string>* spellFields;
  const std::vector<std::string>* episodeFields;
};

// Writes the members of a response into the already open top-level object:
// "Success", spell "Errors", the spell's output fields (only when `grouped`
// is non-null), then "Episodes". `grouped` is null when grouping did not run.
void WriteResponseMembers(const Spell& spell, const Request& request, const OutputFields* grouped,
                          JsonWriter& writer);

}  // namespace kelda

#endif  // KELDA_PROTOCOL_RESPONSE_WRITER_H_
