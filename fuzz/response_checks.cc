/*
 * Fetches a document through a caller-supplied writer and tests how that writer treats one buffer
 * size. The text WriteFully returns can serve as the reference that CheckBufferRules compares a
 * second write against, so the writer must give the same document on each call. Broken rules end
 * the process through Check or Fail, while IsJsonObject just reports its verdict.
 */
#include "response_checks.h"

#include <cstring>
#include <memory>

#include <rapidjson/document.h>

#include "fuzz_input.h"

namespace kelda_fuzz {
namespace {

// Not NUL, so a missing terminator or a stray write shows up against the fill.
constexpr char kFill = '\x5a';

}  // namespace

std::string WriteFully(const BufferWriter& write) {
  // A result equal to the buffer size is ambiguous (a complete text of size - 1
  // characters, or a truncated one of size), so only a smaller result is final.
  uint32_t size = 4096;
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::string buffer(size, kFill);
    const uint32_t result = write(&buffer[0], size);
    Check(result > 0, "a document of at least one character");
    if (result < size) {
      Check(buffer[result - 1] == '\0' && std::strlen(buffer.c_str()) == result - 1,
            "a complete document is its text and a NUL");
      return buffer.substr(0, result - 1);
    }
    // Room for either meaning: a 5000-character text first returns 5000, then 5001 in a buffer of
    // 5002, which is final.
    size = result + 2;
  }
  Fail("the result of an earlier call was not enough");
}

void CheckBufferRules(const BufferWriter& write, const std::string& full, uint32_t bufferSize,
                      uint32_t minimum) {
  std::unique_ptr<char[]> buffer(new char[bufferSize]);
  std::memset(buffer.get(), kFill, bufferSize);
  const uint32_t result = write(buffer.get(), bufferSize);
  const uint32_t length = static_cast<uint32_t>(full.size());
  auto untouchedFrom = [&](uint32_t first) {
    for (uint32_t i = first; i < bufferSize; ++i) {
      if (buffer[i] != kFill) return false;
    }
    return true;
  };

  if (bufferSize < minimum) {
    Check(result == 0, "a buffer below the minimum returns 0");
    Check(untouchedFrom(0), "a buffer below the minimum stays untouched");
    return;
  }
  // Reached only when minimum is 0; it must come before the truncation checks, where bufferSize -
  // 1 would wrap.
  if (bufferSize == 0) {
    Check(result == length, "a zero-size buffer returns the full length");
    return;
  }
  // With 10 characters, size 11 is complete and returns 11; size 10 returns 10 and keeps 9
  // characters.
  if (length < bufferSize) {
    Check(result == length + 1, "a complete document returns its length + 1", full);
    Check(std::memcmp(buffer.get(), full.data(), length) == 0, "the complete text is stored");
    Check(buffer[length] == '\0', "a NUL follows the complete text");
    Check(untouchedFrom(length + 1), "nothing is stored after the NUL");
    return;
  }
  Check(result == length, "a truncated document returns the full length", full);
  Check(std::memcmp(buffer.get(), full.data(), bufferSize - 1) == 0,
        "a truncated document stores the beginning of the text");
  Check(buffer[bufferSize - 1] == '\0', "a truncated document ends in a NUL in the last byte");
}

bool IsJsonObject(const std::string& text) {
  rapidjson::Document document;
  // Iterative parsing keeps deep nesting off the call stack; text after the first value is a parse
  // error.
  document.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size());
  return !document.HasParseError() && document.IsObject();
}

}  // namespace kelda_fuzz
