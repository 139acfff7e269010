#include "refdata/short_code_ids.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelda {
namespace {

// Interning through the memo must number every code as interning into the
// dictionary directly does: codes that differ only by trailing NUL bytes,
// the empty code, codes too long for the memo, and enough codes to make the
// memo grow several times.
TEST(ShortCodeIds, NumbersCodesAsTheDictionaryDoes) {
  std::vector<std::string> codes = {"",          std::string(1, '\0'),  std::string(2, '\0'),
                                    "A",         std::string("A\0", 2), "ABCDEFGH",
                                    "ABCDEFGHI", "ABCDEFGHIJKLMNOP",    "abcdefgh"};
  for (int i = 0; i < 5000; ++i) codes.push_back("C" + std::to_string(i * 7919 % 10007));
  CodeDictionary direct;
  CodeDictionary memoised;
  ShortCodeIds ids(&memoised);
  for (int round = 0; round < 2; ++round) {
    for (const std::string& code : codes) {
      const uint32_t hash = HashCode(code);
      ASSERT_EQ(ids.Intern(code, hash), direct.Intern(code, hash)) << "code '" << code << "'";
    }
  }
  ASSERT_EQ(memoised.size(), direct.size());
  for (uint32_t id = 0; id < direct.size(); ++id) {
    EXPECT_EQ(std::string(memoised.Text(id)), std::string(direct.Text(id)));
  }
}

}  // namespace
}  // namespace kelda
