/*
 * Calls CS_Process and CS_GetSchema through one callable type, so the same code can fetch a
 * complete text from either or check how either treats a buffer of a given size. Fetching probes
 * with a fixed buffer and retries with an exact one. Checking compares the result and the stored
 * bytes with a complete text the caller already has.
 */
#include "host_calls.h"

#include <cstring>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "kelda/kelda_2223.h"

namespace kelda_test {
namespace {

// Guard and fill differ so that a changed byte outside the buffer and an untouched byte inside it
// can both be recognised.
constexpr char kGuard = '\x5a';
constexpr char kFill = '\x7e';
constexpr uint32_t kGuardBytes = 64;

}  // namespace

std::string WriteFully(const BufferWriter& write) {
  constexpr uint32_t kProbeSize = 4096;
  std::string probe(kProbeSize, kFill);
  const uint32_t first = write(&probe[0], kProbeSize);
  // A text that fits is reported with its NUL counted: result 6 means five characters. Zero falls
  // through to a retry with one byte.
  if (first > 0 && first < kProbeSize) return probe.substr(0, first - 1);
  std::string buffer(static_cast<size_t>(first) + 1, kFill);
  const uint32_t second = write(&buffer[0], first + 1);
  // A first result equal to the probe size may also mean a text of one less
  // that fitted; the retry then returns the same number.
  if (first == kProbeSize && second == first) return buffer.substr(0, first - 1);
  EXPECT_EQ(second, first + 1) << "a buffer of the first result + 1 holds the whole text";
  // Without a stored NUL, strlen runs on to the string's own terminator and gives first + 1.
  EXPECT_EQ(std::strlen(buffer.c_str()), first) << "the text ends in a NUL at its length";
  return buffer.substr(0, first);
}

std::string ProcessFully(const char* request) {
  return WriteFully([request](char* buffer, uint32_t bufferSize) {
    return CS_Process(0, request, buffer, bufferSize);
  });
}

std::string SchemaFully() {
  return WriteFully(
      [](char* buffer, uint32_t bufferSize) { return CS_GetSchema(buffer, bufferSize); });
}

void ExpectBufferRules(const BufferWriter& write, const std::string& full, uint32_t bufferSize,
                       uint32_t minimum, const std::string& what) {
  std::string memory(bufferSize + 2 * kGuardBytes, kGuard);
  std::memset(&memory[kGuardBytes], kFill, bufferSize);
  char* buffer = &memory[kGuardBytes];
  const uint32_t result = write(buffer, bufferSize);
  const uint32_t length = static_cast<uint32_t>(full.size());
  SCOPED_TRACE(what + ", buffer size " + std::to_string(bufferSize));

  for (uint32_t i = 0; i < kGuardBytes; ++i) {
    // A fatal assertion returns from this function, so the content checks below run only with
    // intact guards.
    ASSERT_EQ(memory[i], kGuard) << "byte " << (kGuardBytes - i) << " before the buffer changed";
    ASSERT_EQ(memory[kGuardBytes + bufferSize + i], kGuard)
        << "byte " << i << " after the buffer changed";
  }
  const std::string stored(buffer, bufferSize);
  if (bufferSize < minimum) {
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(stored, std::string(bufferSize, kFill)) << "the buffer was written";
  } else if (bufferSize == 0) {
    EXPECT_EQ(result, length);
  } else if (length < bufferSize) {
    EXPECT_EQ(result, length + 1);
    EXPECT_EQ(stored.substr(0, length), full);
    EXPECT_EQ(stored[length], '\0');
    EXPECT_EQ(stored.substr(length + 1), std::string(bufferSize - length - 1, kFill))
        << "bytes after the NUL were written";
  } else {
    // For a text of 10, size 11 returns 11 with everything stored, while size 10 returns 10 with
    // nine characters and a NUL.
    EXPECT_EQ(result, length);
    EXPECT_EQ(stored.substr(0, bufferSize - 1), full.substr(0, bufferSize - 1));
    EXPECT_EQ(stored[bufferSize - 1], '\0');
  }
}

bool IsJsonObject(const std::string& text) {
  rapidjson::Document document;
  // Iterative parsing keeps deeply nested text from exhausting the call stack.
  document.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size());
  return !document.HasParseError() && document.IsObject();
}

std::string SampleDataFolder() {
  std::string folder;
#ifdef KELDA_SAMPLE_DATA_DIR
  folder = KELDA_SAMPLE_DATA_DIR;
#endif
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace kelda_test
