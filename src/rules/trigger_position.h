#ifndef KELDA_RULES_TRIGGER_POSITION_H_
#define KELDA_RULES_TRIGGER_POSITION_H_

#include <cstdint>
#include <string>

namespace kelda {

// Reads "GateTriggerPos" as a signed 32-bit integer: leading white space
// (C locale) skipped, an optional sign, decimal digits, the rest ignored.
// Throws TriggerPositionError "invalid stoi argument" when no digit follows,
// "stoi argument out of range" when the number does not fit.
int32_t ParseTriggerPosition(const std::string& text);

}  // namespace kelda

#endif  // KELDA_RULES_TRIGGER_POSITION_H_
