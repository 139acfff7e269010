#ifndef KELDA_PROTOCOL_JSON_WRITER_H_
#define KELDA_PROTOCOL_JSON_WRITER_H_

#include <string>

#include <rapidjson/writer.h>

#include "protocol/fixed_buffer_stream.h"
#include "protocol/throwing_json_allocator.h"

namespace kelda {

// Compact JSON over the caller's buffer; bytes are copied unchanged except
// the escapes JSON requires.
using JsonWriter = rapidjson::Writer<FixedBufferStream>;

inline void WriteKey(JsonWriter& writer, const char* key) { writer.Key(key); }

inline void WriteString(JsonWriter& writer, const std::string& text) {
  writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

}  // namespace kelda

#endif  // KELDA_PROTOCOL_JSON_WRITER_H_
