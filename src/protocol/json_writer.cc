#include "protocol/json_writer.h"

#include <cstdint>

namespace kelda {
namespace {

// What follows the backslash of each byte's escape: 'u' for the six-character
// form, 0 for a byte copied unchanged.
struct EscapeTable {
  char after[256];
};

constexpr EscapeTable MakeEscapeTable() {
  EscapeTable table{};
  for (int c = 0; c < 0x20; ++c) table.after[c] = 'u';
  table.after[static_cast<unsigned char>('\b')] = 'b';
  table.after[static_cast<unsigned char>('\t')] = 't';
  table.after[static_cast<unsigned char>('\n')] = 'n';
  table.after[static_cast<unsigned char>('\f')] = 'f';
  table.after[static_cast<unsigned char>('\r')] = 'r';
  table.after[static_cast<unsigned char>('"')] = '"';
  table.after[static_cast<unsigned char>('\\')] = '\\';
  return table;
}

constexpr EscapeTable kEscapes = MakeEscapeTable();

void WriteEscape(FixedBufferStream& out, unsigned char c) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  const char after = kEscapes.after[c];
  if (after != 'u') {
    const char escape[2] = {'\\', after};
    out.Write(escape, 2);
    return;
  }
  const char escape[6] = {'\\', 'u', '0', '0', kHexDigits[c >> 4], kHexDigits[c & 0xF]};
  out.Write(escape, 6);
}

}  // namespace

bool JsonWriter::String(const char* text, rapidjson::SizeType length, bool) {
  Prefix(rapidjson::kStringType);
  FixedBufferStream& out = *os_;
  out.Put('"');
  const char* run = text;
  const char* const end = text + length;
  for (const char* next = text; next != end; ++next) {
    const auto c = static_cast<unsigned char>(*next);
    if (kEscapes.after[c] == 0) continue;
    out.Write(run, static_cast<size_t>(next - run));
    WriteEscape(out, c);
    run = next + 1;
  }
  out.Write(run, static_cast<size_t>(end - run));
  out.Put('"');
  return EndValue(true);
}

bool JsonWriter::PlainKey(std::string_view key) {
  Prefix(rapidjson::kStringType);
  FixedBufferStream& out = *os_;
  out.Put('"');
  out.Write(key.data(), key.size());
  out.Put('"');
  return EndValue(true);
}

}  // namespace kelda
