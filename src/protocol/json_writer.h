#ifndef KELDA_PROTOCOL_JSON_WRITER_H_
#define KELDA_PROTOCOL_JSON_WRITER_H_

#include <string_view>

#include <rapidjson/writer.h>

#include "protocol/arena_json_allocator.h"
#include "protocol/fixed_buffer_stream.h"

namespace kelda {

// Compact JSON over the caller's buffer; bytes are copied unchanged except
// the escapes JSON requires. Its stack of open levels comes from the
// allocator it is given (the call's arena), else from operator new.
using JsonWriter =
    rapidjson::Writer<FixedBufferStream, rapidjson::UTF8<>, rapidjson::UTF8<>, ArenaJsonAllocator>;

inline void WriteKey(JsonWriter& writer, const char* key) { writer.Key(key); }

inline void WriteString(JsonWriter& writer, std::string_view text) {
  writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

}  // namespace kelda

#endif  // KELDA_PROTOCOL_JSON_WRITER_H_
