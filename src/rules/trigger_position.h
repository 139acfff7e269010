#ifndef KELDA_RULES_TRIGGER_POSITION_H_
#define KELDA_RULES_TRIGGER_POSITION_H_

#include <cstdint>
#include <string>

namespace kelda {

// "GateTriggerPos" read as a signed 32-bit integer: leading white space
// (C locale) skipped, an optional sign, decimal digits, the rest ignored.
enum class TriggerPositionStatus { kRead, kNoInteger, kOutOfRange };

// Never throws; `*value` is set only when the result is kRead.
TriggerPositionStatus ReadTriggerPosition(const std::string& text, int32_t* value);

// The same, throwing TriggerPositionError "invalid stoi argument" when no
// digit follows, "stoi argument out of range" when the number does not fit.
int32_t ParseTriggerPosition(const std::string& text);

}  // namespace kelda

#endif  // KELDA_RULES_TRIGGER_POSITION_H_
