#include "refdata/number_cell.h"

#include <boost/lexical_cast/try_lexical_convert.hpp>

namespace kelda {

bool ParseInt32Cell(const std::string& cell, int32_t& value) {
  // Fast path for the common cell: an optional sign and at most nine digits,
  // which cannot overflow and which lexical_cast reads the same way.
  const size_t start = !cell.empty() && (cell[0] == '-' || cell[0] == '+') ? 1 : 0;
  const size_t digits = cell.size() - start;
  if (digits >= 1 && digits <= 9) {
    int32_t magnitude = 0;
    size_t i = start;
    for (; i < cell.size() && cell[i] >= '0' && cell[i] <= '9'; ++i) {
      magnitude = magnitude * 10 + (cell[i] - '0');
    }
    if (i == cell.size()) {
      value = cell[0] == '-' ? -magnitude : magnitude;
      return true;
    }
  }
  // Everything else, with lexical_cast's own grammar; the non-throwing form
  // spares the exception for the many cells that legitimately do not convert.
  int32_t converted = 0;
  if (!boost::conversion::try_lexical_convert(cell, converted)) return false;
  value = converted;
  return true;
}

}  // namespace kelda
