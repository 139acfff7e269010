#ifndef KELDA_REFDATA_NUMBER_CELL_H_
#define KELDA_REFDATA_NUMBER_CELL_H_

#include <cstdint>
#include <string_view>

namespace kelda {

// Converts a number cell of a data file: an optional sign and decimal
// digits within the signed 32-bit range, nothing else (no blanks, no digit
// grouping), whatever the global locale. False, leaving `value` unchanged,
// for anything else, the empty cell included.
bool ParseInt32Cell(std::string_view cell, int32_t& value);

}  // namespace kelda

#endif  // KELDA_REFDATA_NUMBER_CELL_H_
