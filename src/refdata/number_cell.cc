#include "refdata/number_cell.h"

#include <boost/lexical_cast/try_lexical_convert.hpp>

namespace kelda {

bool ParseInt32Cell(const std::string& cell, int32_t& value) {
  // The non-throwing form of lexical_cast: same grammar, no exception cost
  // for the many cells that legitimately do not convert.
  int32_t converted = 0;
  if (!boost::conversion::try_lexical_convert(cell, converted)) return false;
  value = converted;
  return true;
}

}  // namespace kelda
