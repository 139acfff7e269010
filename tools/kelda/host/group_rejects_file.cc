/*
 * Turns an input problem into one line of JSON and appends it to the rejects stream. Line builds
 * the object and passes its text fields through ValidUtf8, which walks the bytes with
 * SequenceLength and replaces what does not decode. Write adds the line feed and reports a short
 * write.
 */
#include "group_rejects_file.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace kelda_tool {
namespace {

// The length of the well-formed UTF-8 sequence at `text[at]`, 0 if none
// (overlong forms, surrogates and values past U+10FFFF are not well formed).
std::size_t SequenceLength(const std::string& text, std::size_t at) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  // Leads 0x80 to 0xBF are continuation bytes, and 0xC0 and 0xC1 could only start overlong forms,
  // so they fall through to 0.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // Only the second byte's range depends on the lead: E0 80 would be overlong, ED A0 starts the
    // surrogates, and F4 90 lies past U+10FFFF.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char next = byte(at + i);
    const unsigned char min = i == 1 ? low : 0x80;
    const unsigned char max = i == 1 ? high : 0xBF;
    if (next < min || next > max) return 0;
  }
  return length;
}

}  // namespace

std::string ValidUtf8(const std::string& text) {
  std::string valid;
  valid.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = SequenceLength(text, at);
    if (length == 0) {
      valid += "\xEF\xBF\xBD";
      // Advances by one byte only, so that a valid character right after a bad byte survives: C3
      // 28 becomes U+FFFD and "(".
      ++at;
    } else {
      valid.append(text, at, length);
      at += length;
    }
  }
  return valid;
}

std::string RejectsFile::Line(const InputProblem& problem) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  writer.StartObject();
  writer.Key("input");
  writer.String(ValidUtf8(problem.input));
  switch (problem.unit) {
    case InputProblem::Unit::Line:
      writer.Key("line");
      writer.Uint64(problem.position);
      break;
    case InputProblem::Unit::Row:
      writer.Key("row");
      writer.Uint64(problem.position);
      break;
    case InputProblem::Unit::Input:
      break;
  }
  writer.Key("reason");
  writer.String(ValidUtf8(problem.reason));
  writer.Key("raw");
  writer.String(ValidUtf8(problem.raw));
  if (problem.rawCut) {
    writer.Key("rawCut");
    writer.Bool(true);
  }
  writer.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize());
}

bool RejectsFile::Write(const InputProblem& problem) {
  std::string line = Line(problem);
  // The writer escapes line feeds inside strings, so this one is the only one in the record.
  line += '\n';
  return std::fwrite(line.data(), 1, line.size(), out_) == line.size();
}

}  // namespace kelda_tool
