#ifndef KELDA_RULES_TRIGGER_POSITION_H_
#define KELDA_RULES_TRIGGER_POSITION_H_

#include <cstdint>
#include <string>

namespace kelda {

// "GateTriggerPos" read as a signed 32-bit integer: leading white space
// (C locale) skipped, an optional sign, decimal digits, the rest ignored.
enum class TriggerPositionStatus { kRead, kNoInteger, kOutOfRange };

// `*value` is set only when the result is kRead.
TriggerPositionStatus ReadTriggerPosition(const char* text, int32_t* value);

// What the response reports for a position that was not read: "invalid
// stoi argument" when no digit follows, "stoi argument out of range" when
// the number does not fit; null for kRead. A static string.
const char* TriggerPositionFailure(TriggerPositionStatus status);

}  // namespace kelda

#endif  // KELDA_RULES_TRIGGER_POSITION_H_
