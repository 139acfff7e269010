#include "rules/trigger_position.h"

namespace kelda {
namespace {

// The C locale's white space; independent of the process locale.
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Accumulates in 64 bits and stops growing past 2^31, so any number of
// digits is read without overflow and the result is the same on 32-bit
// targets, where long has only 32 bits.
TriggerPositionStatus ReadTriggerPosition(const char* text, int32_t* value) {
  constexpr uint64_t kNegativeLimit = 2147483648u;  // magnitude of INT32_MIN
  constexpr uint64_t kPositiveLimit = 2147483647u;
  const char* p = text;  // an embedded NUL ends the text, as for stoi
  while (IsSpace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  if (!IsDigit(*p)) return TriggerPositionStatus::kNoInteger;
  uint64_t magnitude = 0;
  for (; IsDigit(*p); ++p) {
    if (magnitude <= kNegativeLimit) magnitude = magnitude * 10 + static_cast<uint64_t>(*p - '0');
  }
  if (magnitude > (negative ? kNegativeLimit : kPositiveLimit)) {
    return TriggerPositionStatus::kOutOfRange;
  }
  const int64_t read = static_cast<int64_t>(magnitude);
  *value = static_cast<int32_t>(negative ? -read : read);
  return TriggerPositionStatus::kRead;
}

const char* TriggerPositionFailure(TriggerPositionStatus status) {
  switch (status) {
    case TriggerPositionStatus::kRead:
      break;
    case TriggerPositionStatus::kNoInteger:
      return "invalid stoi argument";
    case TriggerPositionStatus::kOutOfRange:
      return "stoi argument out of range";
  }
  return nullptr;
}

}  // namespace kelda
