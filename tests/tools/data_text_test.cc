/*
 * Checks on short byte strings which ones LooksLikeText takes for text, and that Printable writes
 * control bytes, bytes beyond ASCII and the backslash itself as hex.
 */
#include "data_text.h"

#include <string>

#include <gtest/gtest.h>

namespace kelda_tool {
namespace {

TEST(LooksLikeText, TellsCsvFromCipherNoise) {
  struct Case {
    std::string bytes;
    bool text;
  };
  // A UTF-8 sequence cut off by the end of the bytes passes, a lone \xE9 before a comma does not.
  // Strings holding a NUL give their length, as a plain literal would stop there.
  const Case cases[] = {
      {"ADMIMETH,11\nADMIMETH,12\n", true},
      {"Mode,RuleSet\r\nAPC,Default\t\n", true},
      {"KELDA_dom,SL01A,90\n\"quoted, label\"", true},
      {"caf\xC3\xA9,\xE2\x82\xAC\n", true},
      {"cut in a sequence \xE2\x82", true},
      {"", true},
      {"ADMI\x93\xD1\x1C,11\n", false},
      {std::string("nul \0 inside", 12), false},
      {"escape \x1B[K", false},
      {"delete \x7F", false},
      {"latin-1 caf\xE9,", false},
      {std::string("\xFF\xFE"
                   "A\0",
                   4),
       false},
  };
  for (const Case& row : cases) {
    EXPECT_EQ(LooksLikeText(row.bytes), row.text) << Printable(row.bytes);
  }
}

TEST(Printable, ShowsOtherBytesAsHex) {
  EXPECT_EQ(Printable("SL01A,\xEF\xBB\xBF\\x\r"), "SL01A,\\xEF\\xBB\\xBF\\x5Cx\\x0D");
}

}  // namespace
}  // namespace kelda_tool
