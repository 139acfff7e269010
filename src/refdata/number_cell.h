#ifndef KELDA_REFDATA_NUMBER_CELL_H_
#define KELDA_REFDATA_NUMBER_CELL_H_

#include <cstdint>
#include <string_view>

namespace kelda {

namespace number_cell_detail {
// ParseInt32Cell for every cell, out of line.
bool ParseInt32CellInFull(std::string_view cell, int32_t& value);
}  // namespace number_cell_detail

// Converts a number cell of a data file: an optional sign and decimal
// digits within the signed 32-bit range, nothing else (no blanks, no digit
// grouping), whatever the global locale. False, leaving `value` unchanged,
// for anything else, the empty cell included.
//
// Ranks and positions are nearly always a digit, perhaps after a minus
// sign: those are read in line.
inline bool ParseInt32Cell(std::string_view cell, int32_t& value) {
  if (cell.size() == 1 && cell[0] >= '0' && cell[0] <= '9') {
    value = cell[0] - '0';
    return true;
  }
  if (cell.size() == 2 && cell[0] == '-' && cell[1] >= '0' && cell[1] <= '9') {
    value = -(cell[1] - '0');
    return true;
  }
  return number_cell_detail::ParseInt32CellInFull(cell, value);
}

}  // namespace kelda

#endif  // KELDA_REFDATA_NUMBER_CELL_H_
