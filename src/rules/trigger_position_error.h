#ifndef KELDA_RULES_TRIGGER_POSITION_ERROR_H_
#define KELDA_RULES_TRIGGER_POSITION_ERROR_H_

#include <stdexcept>

namespace kelda {

// "GateTriggerPos" could not be converted. what() is the message the
// response reports: "invalid stoi argument" or "stoi argument out of range".
// Thrown inside a grouping call only; the processor catches it and answers
// the request, so it never leaves the library.
class TriggerPositionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace kelda

#endif  // KELDA_RULES_TRIGGER_POSITION_ERROR_H_
