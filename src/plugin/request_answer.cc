/*
 * Turns one JSON request into one JSON response inside the caller's buffer. Both entry points make
 * an empty request and spell and share Answer, which reads the text into them, finds the mode by
 * the request's group, lets it process the spell and writes the outcome. An unknown group or a
 * failed grouping becomes an error on the spell, so the caller learns of it from the response
 * itself.
 */
#include "plugin/request_answer.h"

#include <new>

#include "model/field_error.h"
#include "model/spell.h"
#include "protocol/fixed_buffer_stream.h"
#include "protocol/json_writer.h"
#include "protocol/request_reader.h"
#include "protocol/response_writer.h"

namespace kelda {

namespace {

uint32_t Answer(const PreparedRelease& release, const char* request, char* buffer,
                uint32_t bufferSize, EvaluationTrace* trace, std::pmr::memory_resource* memory,
                Request& parsed, Spell& spell) {
  FixedBufferStream stream(buffer, bufferSize);
  ArenaJsonAllocator writerStack(memory);
  JsonWriter writer(stream, &writerStack);
  writer.StartObject();

  // A request that cannot be read leaves the root object empty: the answer is `{}`, counted as 3
  // with its NUL when that fits, and nothing of a half-filled spell gets out.
  if (ReadRequest(request, parsed, spell)) {
    auto found = release.modes.find(std::string_view(parsed.group));
    OutputFields outputs{nullptr, nullptr};
    bool grouped = false;
    if (found == release.modes.end()) {
      spell.fields.errors.emplace_back("PLUGIN", "Unknown grouping method, please use APC/NAC");
    } else {
      const IModeProcessor& mode = *found->second;
      outputs = OutputFields{mode.OutputSpellFields(), mode.OutputEpisodeFields()};
      const char* failure = "Internal grouping processor error";
      if (release.dataLoaded) {
        const GroupingResult result = mode.Process(spell, trace);
        grouped = result.grouped();
        if (result.stopReason() != nullptr) failure = result.stopReason();
      }
      if (!grouped) spell.fields.errors.emplace_back("PLUGIN", failure);
    }
    WriteResponseMembers(spell, parsed, grouped ? &outputs : nullptr, writer);
  }

  // Closing the root object makes RapidJSON's writer flush the stream, which adds the NUL, so the
  // count is final only after this call.
  writer.EndObject();
  return stream.count();
}

// An object made in the arena and left there for its reset.
template <typename T>
T& MakeInArena(CallArena& arena) {
  // No destructor runs for the object, so T may own nothing but memory of this arena.
  return *new (arena.allocate(sizeof(T), alignof(T))) T(&arena);
}

}  // namespace

uint32_t AnswerRequest(const PreparedRelease& release, const char* request, char* buffer,
                       uint32_t bufferSize, EvaluationTrace* trace,
                       std::pmr::memory_resource* memory) {
  Request parsed(memory);
  Spell spell(memory);
  return Answer(release, request, buffer, bufferSize, trace, memory, parsed, spell);
}

uint32_t AnswerRequest(const PreparedRelease& release, const char* request, char* buffer,
                       uint32_t bufferSize, EvaluationTrace* trace, CallArena* arena) {
  Request& parsed = MakeInArena<Request>(*arena);
  Spell& spell = MakeInArena<Spell>(*arena);
  return Answer(release, request, buffer, bufferSize, trace, arena, parsed, spell);
}

}  // namespace kelda
