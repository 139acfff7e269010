#ifndef KELDA_PROTOCOL_SCHEMA_WRITER_H_
#define KELDA_PROTOCOL_SCHEMA_WRITER_H_

#include <cstdint>
#include <string>
#include <vector>

namespace kelda {

// What the schema publishes of one mode. The lists are borrowed from the
// mode and must outlive the call.
struct ModeSchema {
  const char* name;
  const char* description;
  int32_t maxEpisodes;
  bool hideSpellOutput;
  const std::vector<std::string>* inputSpellFields;
  const std::vector<std::string>* inputEpisodeFields;
  const std::vector<std::string>* outputSpellFields;
  const std::vector<std::string>* outputEpisodeFields;
};

// Writes the schema document of `modes` (in the given order) into the
// caller's buffer by the rules of FixedBufferStream and returns its count.
// A null buffer stores nothing, like a zero size.
uint32_t WriteSchema(const std::vector<ModeSchema>& modes, char* buffer, uint32_t bufferSize);

}  // namespace kelda

#endif  // KELDA_PROTOCOL_SCHEMA_WRITER_H_
