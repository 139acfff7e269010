#ifndef KELDA_TESTS_ROBUSTNESS_HOST_CALLS_H_
#define KELDA_TESTS_ROBUSTNESS_HOST_CALLS_H_

#include <cstdint>
#include <functional>
#include <string>

namespace kelda_test {

// Writes a document into the caller's buffer, as CS_Process and CS_GetSchema do.
using BufferWriter = std::function<uint32_t(char* buffer, uint32_t bufferSize)>;

// The complete document: a first call learns the size, a second one with
// room for the text and its NUL fetches it. Fails the test when the second
// result is not the text length + 1.
std::string WriteFully(const BufferWriter& write);

std::string ProcessFully(const char* request);
std::string SchemaFully();

// Calls `write` with a buffer of `bufferSize` bytes between guard bytes and
// fails the test, naming `what`, when a byte outside the buffer changed or
// when the result and the stored text break the buffer rules against the
// complete document `full` (minimum: the size below which the call must
// return 0 and leave the buffer untouched; 0 for none).
void ExpectBufferRules(const BufferWriter& write, const std::string& full, uint32_t bufferSize,
                       uint32_t minimum, const std::string& what);

bool IsJsonObject(const std::string& text);

// The enciphered sample data folder, ending in '/', or "" when the build
// has none.
std::string SampleDataFolder();

}  // namespace kelda_test

#endif  // KELDA_TESTS_ROBUSTNESS_HOST_CALLS_H_
