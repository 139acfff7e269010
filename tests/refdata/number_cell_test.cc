/*
 * Checks that ParseInt32Cell accepts and refuses the same cells as Boost's conversion to int32_t
 * and gives the same values. Boost's answer is worked out at run time for each cell, so the table
 * holds inputs only.
 */
#include "refdata/number_cell.h"

#include <gtest/gtest.h>

#include <boost/lexical_cast.hpp>
#include <string>

namespace kelda {
namespace {

TEST(NumberCell, AgreesWithLexicalCastToInt32) {
  const char* cells[] = {
      "0",           "7",
      "-7",          "+7",
      "-0",          "+0",
      "007",         "123456789",
      "-123456789",  "999999999",
      "1234567890",  "2147483647",
      "-2147483648", "+2147483647",
      "2147483648",  "-2147483649",
      "99999999999", "",
      "+",           "-",
      "+-1",         "--1",
      " 1",          "1 ",
      "1.5",         "1e3",
      "0x10",        "12a",
      "a12",         "1,000",
      "\xd9\xa1",    "00000000000000000012",
  };
  for (const char* cell : cells) {
    int32_t expected = 0;
    const bool converts = boost::conversion::try_lexical_convert(std::string(cell), expected);
    // No cell in the table converts to 12345, so a refused cell that still wrote to the output
    // would show.
    int32_t value = 12345;
    EXPECT_EQ(ParseInt32Cell(cell, value), converts) << "cell '" << cell << "'";
    EXPECT_EQ(value, converts ? expected : 12345) << "cell '" << cell << "'";
  }
}

}  // namespace
}  // namespace kelda
