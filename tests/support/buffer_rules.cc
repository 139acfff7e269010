/*
 * Checks that a function writing text into a caller's buffer keeps to the rules for its result,
 * the NUL and the buffer's bounds. One entry point judges a single call against a known text; the
 * other fetches a text of unknown length in one or two calls. Both write into a GuardedBuffer and
 * look for damage around it before judging the result. Findings are returned as text, with an
 * empty string meaning that the rules held.
 */
#include "support/buffer_rules.h"

#include "support/guarded_buffer.h"

namespace kelda_test {
namespace {

constexpr uint32_t kFirstBufferSize = 4096;

std::string Number(uint32_t value) { return std::to_string(value); }

// What a buffer holds after a complete text of `length` characters and its NUL.
std::string CompleteTextBreach(GuardedBuffer& buffer, uint32_t result, const std::string& full) {
  // The caller must have made sure that the buffer is larger than the text, so that stored[length]
  // exists.
  const auto length = static_cast<uint32_t>(full.size());
  if (result != length + 1) {
    return "a complete text of " + Number(length) + " characters returned " + Number(result) +
           ", not " + Number(length + 1);
  }
  const std::string stored = buffer.Contents();
  if (stored.compare(0, length, full) != 0) return "the stored text differs from the document";
  if (stored[length] != '\0') return "no NUL after the complete text";
  // The bytes after the NUL must still hold the fill value. In a buffer of exactly length + 1
  // there are none, and the search finds nothing.
  if (stored.find_first_not_of(GuardedBuffer::kUnwritten, length + 1) != std::string::npos) {
    return "bytes after the NUL were written";
  }
  return std::string();
}

}  // namespace

std::string BufferRuleBreach(const BufferWriter& write, const std::string& full,
                             uint32_t bufferSize, uint32_t minimum) {
  GuardedBuffer buffer(bufferSize);
  const uint32_t result = write(buffer.data(), bufferSize);
  const auto length = static_cast<uint32_t>(full.size());
  const std::string prefix = "buffer size " + Number(bufferSize) + ": ";
  std::string breach = buffer.GuardDamage();
  // The minimum is tested before size 0, so with a minimum set a zero-size buffer must return 0
  // and not the length.
  if (breach.empty() && bufferSize < minimum) {
    if (result != 0) breach = "below the minimum the result is " + Number(result) + ", not 0";
    if (!buffer.Untouched()) breach = "below the minimum the buffer was written";
  } else if (breach.empty() && bufferSize == 0) {
    if (result != length)
      breach = "returned " + Number(result) + ", not the length " + Number(length);
  } else if (breach.empty() && length < bufferSize) {
    breach = CompleteTextBreach(buffer, result, full);
  } else if (breach.empty()) {
    // The size is at least 1 here, as 0 was handled above, so bufferSize - 1 cannot wrap around.
    const std::string stored = buffer.Contents();
    if (result != length) {
      breach = "a cut text returned " + Number(result) + ", not the full length " + Number(length);
    } else if (stored.compare(0, bufferSize - 1, full, 0, bufferSize - 1) != 0) {
      breach = "the stored text is not the beginning of the document";
    } else if (stored[bufferSize - 1] != '\0') {
      breach = "a cut text does not end in a NUL in the last byte";
    }
  }
  return breach.empty() ? breach : prefix + breach;
}

// The writer must produce the same text on both calls, since the second buffer is sized from the
// first result.
FullDocument WriteFully(const BufferWriter& write) {
  FullDocument document;
  GuardedBuffer first(kFirstBufferSize);
  const uint32_t needed = write(first.data(), kFirstBufferSize);
  document.text = first.Text();
  document.breach = first.GuardDamage();
  if (!document.breach.empty()) return document;
  if (needed == 0) {
    document.breach = "a buffer of " + Number(kFirstBufferSize) + " bytes returned 0";
    return document;
  }
  // A cut text returns its full length, which is at least 4096, so a smaller result can only mean
  // a complete text, counted with its NUL.
  if (needed < kFirstBufferSize) {
    if (needed != document.text.size() + 1) {
      document.breach = "returned " + Number(needed) + " for a text of " +
                        Number(static_cast<uint32_t>(document.text.size())) + " characters";
    }
    return document;
  }
  // A result equal to the buffer size is also what a text of one character
  // less returns when it fits: the retry then returns the same number.
  GuardedBuffer second(needed + 1);
  // A text of 5000 characters returns 5000 at first, then 5001 from a buffer of 5001 bytes.
  const uint32_t again = write(second.data(), needed + 1);
  document.text = second.Text();
  document.breach = second.GuardDamage();
  if (!document.breach.empty()) return document;
  // A text of 4095 characters fits the first time and returns 4096 from both calls, which is
  // correct. One of 4096 characters also returns 4096 at first, but then 4097, and is judged by
  // the check below.
  if (needed == kFirstBufferSize && again == needed && document.text.size() + 1 == needed) {
    return document;
  }
  if (again != needed + 1 || document.text.size() != needed) {
    document.breach = "a buffer of the first result + 1 (" + Number(needed + 1) +
                      " bytes) returned " + Number(again) + " with a text of " +
                      Number(static_cast<uint32_t>(document.text.size())) +
                      " characters: it does not hold the whole text";
  }
  return document;
}

}  // namespace kelda_test
