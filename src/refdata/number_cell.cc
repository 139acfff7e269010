#include "refdata/number_cell.h"

#include <charconv>
#include <system_error>

namespace kelda {

// std::from_chars reads in the C locale whatever the host's global locale
// is, so a locale that groups digits cannot turn "1.000" into 1000. It takes
// no '+', which the data files may carry: one is accepted in front.
bool ParseInt32Cell(std::string_view cell, int32_t& value) {
  // Most cells are a few plain digits, perhaps after a minus sign, which
  // cannot leave the range.
  const bool negative = !cell.empty() && cell[0] == '-';
  const size_t start = negative ? 1 : 0;
  if (cell.size() > start && cell.size() - start <= 9) {
    int32_t digits = 0;
    size_t i = start;
    for (; i < cell.size() && cell[i] >= '0' && cell[i] <= '9'; ++i) {
      digits = digits * 10 + (cell[i] - '0');
    }
    if (i == cell.size()) {
      value = negative ? -digits : digits;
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
