#ifndef KELDA_FUZZ_RESPONSE_CHECKS_H_
#define KELDA_FUZZ_RESPONSE_CHECKS_H_

#include <cstdint>
#include <functional>
#include <string>

namespace kelda_fuzz {

// Writes a document into a buffer of the given size and returns the result,
// as CS_Process and CS_GetSchema do.
using BufferWriter = std::function<uint32_t(char* buffer, uint32_t bufferSize)>;

// The complete document: grows the buffer until the text and its NUL fit,
// and checks that the result then is its length + 1.
std::string WriteFully(const BufferWriter& write);

// Writes into a heap buffer of exactly `bufferSize` bytes (so AddressSanitizer
// sees any byte written past it) and checks the result and the stored text
// against the complete document `full`: result length + 1 and the whole text
// when it fits, else the full length and its first bufferSize - 1 characters
// with a NUL in the last byte; nothing stored beyond the text and its NUL.
// With `minimum` > 0 a smaller buffer must return 0 and stay untouched.
void CheckBufferRules(const BufferWriter& write, const std::string& full, uint32_t bufferSize,
                      uint32_t minimum);

// True when `text` parses as one JSON object.
bool IsJsonObject(const std::string& text);

}  // namespace kelda_fuzz

#endif  // KELDA_FUZZ_RESPONSE_CHECKS_H_
