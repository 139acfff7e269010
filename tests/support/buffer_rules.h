#ifndef KELDA_TESTS_SUPPORT_BUFFER_RULES_H_
#define KELDA_TESTS_SUPPORT_BUFFER_RULES_H_

#include <cstdint>
#include <functional>
#include <string>

namespace kelda_test {

// Writes a document into the caller's buffer and returns the result, as
// CS_Process and CS_GetSchema do.
using BufferWriter = std::function<uint32_t(char* buffer, uint32_t bufferSize)>;

// The buffer rule of the host header, checked for one buffer size against
// `full`, the complete document. With room for the text and its NUL the
// result is its length + 1, the buffer holds the text and the NUL and
// nothing after them; otherwise the result is the full length and the buffer
// holds its first bufferSize - 1 characters and a NUL in the last byte; a
// zero-size buffer receives nothing. Below `minimum` (0 for none) the result
// is 0 and the buffer stays untouched. No call writes outside the buffer.
// Returns "" when every rule held, else the first broken one.
std::string BufferRuleBreach(const BufferWriter& write, const std::string& full,
                             uint32_t bufferSize, uint32_t minimum);

// A complete document as a host fetches it: a first call into a buffer of
// 4096 bytes, and when the text did not fit, a second one into a buffer of
// the first result + 1, which must then hold it all. `breach` is "" when
// both calls kept the buffer rule, else what went wrong (the text is then
// whatever the calls gave).
struct FullDocument {
  std::string text;
  std::string breach;
};
FullDocument WriteFully(const BufferWriter& write);

}  // namespace kelda_test

#endif  // KELDA_TESTS_SUPPORT_BUFFER_RULES_H_
