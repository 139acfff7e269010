/*
 * Tests the parser that takes an int32 from the start of a text, and the messages for its
 * failures. Accepted texts must give the number and no message; rejected ones must give the right
 * message and leave the output alone.
 */
#include "rules/trigger_position.h"

#include <gtest/gtest.h>

namespace kelda {
namespace {

TEST(TriggerPosition, ReadsLeadingInteger) {
  // Leading white space and one sign are accepted, and reading ends at the first character that is
  // not a digit, so "0x1f" gives 0. Many leading zeros do not count as overflow. The row with an
  // embedded NUL reads 5, because c_str() ends there for the parser.
  const struct {
    std::string text;
    int32_t value;
  } rows[] = {
      {"0", 0},
      {"-1", -1},
      {"+7", 7},
      {" 1x", 1},
      {"\t\n\v\f\r 42", 42},
      {"12 34", 12},
      {"-0", 0},
      {"0x1f", 0},
      {"0000000000000000000012", 12},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {std::string("5\0"
                   "9",
                   3),
       5},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    int32_t value = 0;
    EXPECT_EQ(ReadTriggerPosition(row.text.c_str(), &value), TriggerPositionStatus::kRead);
    EXPECT_EQ(value, row.value);
    EXPECT_EQ(TriggerPositionFailure(TriggerPositionStatus::kRead), nullptr);
  }
}

TEST(TriggerPosition, RejectsTextWithoutIntegerOrOutOfRange) {
  // A sign needs a digit right after it. The range rows lie one past each int32 limit; 4294967296
  // is 2^32, which would become 0 if cut to 32 bits.
  const struct {
    const char* text;
    const char* message;
  } rows[] = {
      {"", "invalid stoi argument"},
      {"   ", "invalid stoi argument"},
      {"abc", "invalid stoi argument"},
      {"x1", "invalid stoi argument"},
      {"-", "invalid stoi argument"},
      {"+-1", "invalid stoi argument"},
      {"- 1", "invalid stoi argument"},
      {"99999999999", "stoi argument out of range"},
      {"2147483648", "stoi argument out of range"},
      {"-2147483649", "stoi argument out of range"},
      {"4294967296", "stoi argument out of range"},
      {"99999999999999999999999999999", "stoi argument out of range"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    // A start value that no row could produce, so any write on failure shows.
    int32_t value = 12345;
    const TriggerPositionStatus status = ReadTriggerPosition(row.text, &value);
    EXPECT_NE(status, TriggerPositionStatus::kRead);
    EXPECT_STREQ(TriggerPositionFailure(status), row.message);
    EXPECT_EQ(value, 12345) << "set only when read";
  }
}

}  // namespace
}  // namespace kelda
