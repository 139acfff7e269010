#include "refdata/number_cell.h"

#include <charconv>
#include <system_error>

namespace kelda {

// std::from_chars reads in the C locale whatever the host's global locale
// is, so a locale that groups digits cannot turn "1.000" into 1000. It takes
// no '+', which the data files may carry: one is accepted in front.
bool ParseInt32Cell(std::string_view cell, int32_t& value) {
  // Most cells are a few plain digits, which cannot leave the range.
  if (!cell.empty() && cell.size() <= 9) {
    int32_t digits = 0;
    size_t i = 0;
    for (; i < cell.size() && cell[i] >= '0' && cell[i] <= '9'; ++i) {
      digits = digits * 10 + (cell[i] - '0');
    }
    if (i == cell.size()) {
      value = digits;
      return true;
    }
  }
  const char* first = cell.data();
  const char* const last = first + cell.size();
  if (first != last && *first == '+') {
    ++first;
    if (first == last || *first == '-') return false;
  }
  int32_t converted = 0;
  const std::from_chars_result result = std::from_chars(first, last, converted);
  if (result.ec != std::errc() || result.ptr != last) return false;
  value = converted;
  return true;
}

}  // namespace kelda
