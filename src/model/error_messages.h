#ifndef KELDA_MODEL_ERROR_MESSAGES_H_
#define KELDA_MODEL_ERROR_MESSAGES_H_

#include <cstdint>

namespace kelda {

inline constexpr int32_t kErrorMessageCount = 19;

// The text of message `code`, or "" for a code outside the table. The table
// is constant; code 1 (free text) never reaches a response through it.
const char* ErrorMessage(int32_t code);

}  // namespace kelda

#endif  // KELDA_MODEL_ERROR_MESSAGES_H_
