#include "protocol/json_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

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

constexpr size_t kLongestEscape = 6;

// Stores the escape of `c` at `at`; returns its length.
size_t StoreEscape(char* at, unsigned char c) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  const char after = kEscapes.after[c];
  at[0] = '\\';
  at[1] = after;
  if (after != 'u') return 2;
  at[2] = '0';
  at[3] = '0';
  at[4] = kHexDigits[c >> 4];
  at[5] = kHexDigits[c & 0xF];
  return kLongestEscape;
}

void WriteEscape(FixedBufferStream& out, unsigned char c) {
  char escape[kLongestEscape];
  out.Write(escape, StoreEscape(escape, c));
}

// Whether any of the eight bytes of `word` needs an escape: a control
// character, a quotation mark or a backslash (exact for the word as a whole).
bool AnyEscaped(uint64_t word) {
  constexpr uint64_t kOnes = 0x0101010101010101u;
  constexpr uint64_t kHighs = 0x8080808080808080u;
  auto anyZero = [](uint64_t v) { return ((v - kOnes) & ~v & kHighs) != 0; };
  const bool anyControl = ((word - kOnes * 0x20) & ~word & kHighs) != 0;
  return anyControl || anyZero(word ^ (kOnes * '"')) || anyZero(word ^ (kOnes * '\\'));
}

// Stores `text` escaped and quoted at `at`, which has room for the longest
// escape of every byte; returns the length stored.
size_t StoreQuoted(char* at, const char* text, size_t length) {
  char* const start = at;
  *at++ = '"';
  size_t next = 0;
  while (next < length) {
    uint64_t word;
    if (length - next >= sizeof word) {
      std::memcpy(&word, text + next, sizeof word);
      if (!AnyEscaped(word)) {
        std::memcpy(at, &word, sizeof word);
        at += sizeof word;
        next += sizeof word;
        continue;
      }
    }
    const size_t end = std::min(length, next + sizeof word);
    for (; next < end; ++next) {
      const auto c = static_cast<unsigned char>(text[next]);
      if (kEscapes.after[c] == 0) {
        *at++ = static_cast<char>(c);
      } else {
        at += StoreEscape(at, c);
      }
    }
  }
  *at++ = '"';
  return static_cast<size_t>(at - start);
}

}  // namespace

bool JsonWriter::String(const char* text, rapidjson::SizeType length, bool) {
  Prefix(rapidjson::kStringType);
  FixedBufferStream& out = *os_;
  if (char* room = out.Room(uint64_t{length} * kLongestEscape + 2)) {
    out.Advance(StoreQuoted(room, text, length));
    return EndValue(true);
  }
  // Near the end of the buffer: runs, each cut where the buffer ends.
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
