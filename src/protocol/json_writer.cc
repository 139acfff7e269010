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

template <typename Word>
Word LoadWord(const char* bytes) {
  Word word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

template <typename Word>
void StoreWord(char* at, Word word) {
  std::memcpy(at, &word, sizeof word);
}

// Whether a byte of `word` needs an escape: a control character, a
// quotation mark or a backslash (exact for the word as a whole).
template <typename Word>
bool AnyEscaped(Word word) {
  constexpr Word kOnes = static_cast<Word>(~Word{0}) / 0xFF;
  constexpr Word kHighs = kOnes * 0x80;
  auto anyZero = [](Word v) { return ((v - kOnes) & ~v & kHighs) != 0; };
  const bool anyControl = ((word - kOnes * 0x20) & ~word & kHighs) != 0;
  return anyControl || anyZero(word ^ (kOnes * '"')) || anyZero(word ^ (kOnes * '\\'));
}

char* StoreBytes(char* at, const char* text, size_t length) {
  for (size_t next = 0; next < length; ++next) {
    const auto c = static_cast<unsigned char>(text[next]);
    if (kEscapes.after[c] == 0) {
      *at++ = static_cast<char>(c);
    } else {
      at += StoreEscape(at, c);
    }
  }
  return at;
}

// Stores `text` escaped and quoted at `at`, which has room for the longest
// escape of every byte; returns the length stored. Clean words are copied
// whole. A tail shorter than a word is copied as the text's last word when
// that is clean: its bytes before the tail were copied one for one just
// before, so storing them again changes nothing.
size_t StoreQuoted(char* at, const char* text, size_t length) {
  char* const start = at;
  *at++ = '"';
  size_t next = 0;
  for (; length - next >= sizeof(uint64_t); next += sizeof(uint64_t)) {
    const auto word = LoadWord<uint64_t>(text + next);
    if (AnyEscaped(word)) {
      at = StoreBytes(at, text + next, sizeof word);
    } else {
      StoreWord(at, word);
      at += sizeof word;
    }
  }
  const size_t tail = length - next;
  if (tail > 0 && length >= sizeof(uint64_t) &&
      !AnyEscaped(LoadWord<uint64_t>(text + length - sizeof(uint64_t)))) {
    StoreWord(at + tail - sizeof(uint64_t), LoadWord<uint64_t>(text + length - sizeof(uint64_t)));
    at += tail;
  } else if (tail >= sizeof(uint32_t) && !AnyEscaped(LoadWord<uint32_t>(text + next)) &&
             !AnyEscaped(LoadWord<uint32_t>(text + length - sizeof(uint32_t)))) {
    StoreWord(at, LoadWord<uint32_t>(text + next));
    StoreWord(at + tail - sizeof(uint32_t), LoadWord<uint32_t>(text + length - sizeof(uint32_t)));
    at += tail;
  } else {
    at = StoreBytes(at, text + next, tail);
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
