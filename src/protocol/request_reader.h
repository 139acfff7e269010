#ifndef KELDA_PROTOCOL_REQUEST_READER_H_
#define KELDA_PROTOCOL_REQUEST_READER_H_

#include <memory_resource>
#include <string>
#include <vector>

#include "model/spell.h"

namespace kelda {

// What a request asks for besides its spell.
struct Request {
  explicit Request(std::pmr::memory_resource* memory = std::pmr::get_default_resource())
      : group(memory), extraSpellItems(memory), extraEpisodeItems(memory) {}

  std::pmr::string group;     // the mode name, as given
  FieldList extraSpellItems;  // string elements only, in order
  FieldList extraEpisodeItems;
};

// Parses the NUL-terminated JSON `text` and fills `request` and the empty
// `spell`. Returns false, with `spell` in an unspecified state, for every
// request that is not a well-formed grouping request: null or invalid JSON,
// a root that is not an object, "Group" absent or not a string, "Spell"
// absent or not an object, an "Episodes..." member that is not an array, or
// an episode that is not an object. Parsing is iterative, so nesting depth
// is bounded only by memory. The reader's scratch comes from the spell's
// memory.
bool ReadRequest(const char* text, Request& request, Spell& spell);

}  // namespace kelda

#endif  // KELDA_PROTOCOL_REQUEST_READER_H_
