#ifndef KELDA_RULES_CONDITION_WINDOW_H_
#define KELDA_RULES_CONDITION_WINDOW_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "refdata/rule_tables.h"

namespace kelda {

// The zero-based index range [begin, end) of a condition's window over a
// list field of `size` values: positions firstPosition..lastPosition
// (1-based, inclusive) clipped to 1..size. Empty when the bounds cross.
struct ConditionWindow {
  size_t begin = 0;
  size_t end = 0;

  ConditionWindow(int32_t firstPosition, int32_t lastPosition, size_t size) {
    const int64_t first = std::max<int64_t>(firstPosition, 1);
    const int64_t last = std::min<int64_t>(lastPosition, static_cast<int64_t>(size));
    if (first <= last) {
      begin = static_cast<size_t>(first - 1);
      end = static_cast<size_t>(last);
    }
  }
  ConditionWindow(const RuleCondition& condition, size_t size)
      : ConditionWindow(condition.firstPosition, condition.lastPosition, size) {}
};

// The rank of `code` in `list`, null when the code is not a key.
inline const int32_t* FindRank(const CodeList& list, std::string_view code) {
  auto it = list.find(code);
  return it == list.end() ? nullptr : &it->second;
}

inline bool InList(const CodeList& list, std::string_view code) {
  return list.find(code) != list.end();
}

// Whether a value of `field` inside `window` (made for its size) is a key of
// `list`.
inline bool AnyInWindow(const FieldList& field, ConditionWindow window, const CodeList& list) {
  for (size_t i = window.begin; i < window.end; ++i) {
    if (InList(list, field[i])) return true;
  }
  return false;
}

// Whether a value of `field` inside the condition's window is a key of `list`.
inline bool AnyInWindow(const FieldList& field, const RuleCondition& condition,
                        const CodeList& list) {
  return AnyInWindow(field, ConditionWindow(condition, field.size()), list);
}

}  // namespace kelda

#endif  // KELDA_RULES_CONDITION_WINDOW_H_
