#ifndef KELDA_PROTOCOL_JSON_WRITER_H_
#define KELDA_PROTOCOL_JSON_WRITER_H_

#include <string>
#include <string_view>

#include <rapidjson/writer.h>

#include "protocol/arena_json_allocator.h"
#include "protocol/fixed_buffer_stream.h"

namespace kelda {

// Compact JSON over the caller's buffer; bytes are copied unchanged except
// the escapes JSON requires. Its stack of open levels comes from the
// allocator it is given (the call's arena), else from operator new.
//
// RapidJSON's writer with its strings and keys copied in runs between the
// bytes that need an escape, instead of one character at a time; the text
// written is the same.
class JsonWriter : public rapidjson::Writer<FixedBufferStream, rapidjson::UTF8<>, rapidjson::UTF8<>,
                                            ArenaJsonAllocator> {
  using Base = rapidjson::Writer<FixedBufferStream, rapidjson::UTF8<>, rapidjson::UTF8<>,
                                 ArenaJsonAllocator>;

 public:
  using Base::Base;

  bool String(const char* text, rapidjson::SizeType length, bool copy = false);
  bool String(const char* text) { return String(text, rapidjson::internal::StrLen(text)); }
  bool String(const std::string& text) {
    return String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
  }
  bool Key(const char* text, rapidjson::SizeType length, bool copy = false) {
    return String(text, length, copy);
  }
  bool Key(const char* text) { return String(text); }

  // A key the caller knows needs no escape, written as one run.
  bool PlainKey(std::string_view key);
};

inline void WriteKey(JsonWriter& writer, const char* key) { writer.Key(key); }

inline void WriteString(JsonWriter& writer, std::string_view text) {
  writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

}  // namespace kelda

#endif  // KELDA_PROTOCOL_JSON_WRITER_H_
