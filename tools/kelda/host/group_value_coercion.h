#ifndef KELDA_TOOLS_KELDA_HOST_GROUP_VALUE_COERCION_H_
#define KELDA_TOOLS_KELDA_HOST_GROUP_VALUE_COERCION_H_

#include <string>

#include <rapidjson/document.h>

namespace kelda_tool {

// The rules of `kelda group --coerce`, the same table as the Python
// package's frame conversion (both are tested against
// data/coercion_cases.json):
//   text                          unchanged (not trimmed)
//   integral number (45, 45.0,    decimal text without a fraction: "45";
//   3e2, -0.0)                    -0.0 gives "0"; 64-bit integers exactly
//   floating-point integral       refused: its digits may not be the ones
//   value beyond 2**53 - 1        written
//   other numbers, booleans,      refused
//   objects
//   a number in a field whose     refused: 5 cannot tell "5" from "05"
//   codes have leading zeros
//   null, NaN                     the member is left out
//   a single value where a list   a one-element list of its conversion
//   is expected
//   a list where a list is        each element converted; a null or a
//   expected                      refused element refuses the list
//   a list for a single field     refused
enum class Coercion {
  Unchanged,  // the value is what the plug-in reads already
  Converted,  // `converted` holds what to send instead
  Absent,     // leave the member out
  Refused,    // `refusal` says why
};

// Converts one member's value for a field that holds a list (`list`) or a
// single text; `leadingZeros` marks a field whose codes have leading zeros.
Coercion CoerceValue(const rapidjson::Value& value, bool list, bool leadingZeros,
                     rapidjson::Value& converted, rapidjson::MemoryPoolAllocator<>& allocator,
                     std::string& refusal);

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_HOST_GROUP_VALUE_COERCION_H_
