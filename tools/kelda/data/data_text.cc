/*
 * Judges whether bytes read as text and turns them into a form that fits on one line.
 * LooksLikeText walks the bytes and uses SequenceLength to step over whole UTF-8 sequences, while
 * Printable works byte by byte and escapes each byte of such a sequence.
 */
#include "data_text.h"

namespace kelda_tool {
namespace {

// Length of the UTF-8 sequence led by `lead`, 0 when `lead` leads none.
std::size_t SequenceLength(unsigned char lead) {
  // C0 and C1 could begin only overlong forms, and F5 and above would pass U+10FFFF, so neither
  // range leads a sequence.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

std::string Printable(const std::string& text) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string shown;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && c != '\\') {
      shown.push_back(c);
    } else {
      shown += "\\x";
      // High half first: byte 0xE9 gives digits 14 and 9, shown as \xE9.
      shown.push_back(kDigits[byte >> 4]);
      shown.push_back(kDigits[byte & 15]);
    }
  }
  return shown;
}

bool LooksLikeText(const std::string& text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
      if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') return false;
      if (byte == 0x7F) return false;
      ++at;
      continue;
    }
    const std::size_t length = SequenceLength(byte);
    if (length == 0) return false;
    for (std::size_t i = 1; i < length; ++i) {
      if (at + i == text.size()) return true;  // cut by the end
      const auto next = static_cast<unsigned char>(text[at + i]);
      if ((next & 0xC0) != 0x80) return false;
    }
    at += length;
  }
  return true;
}

bool StartsWithByteOrderMark(const std::string& text) {
  // A text shorter than three bytes compares unequal, so it needs no length check.
  return text.compare(0, 3, "\xEF\xBB\xBF") == 0;
}

}  // namespace kelda_tool
