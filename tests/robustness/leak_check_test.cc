// Three preparations (the middle one failing) and ten thousand requests of
// every kind. Under the asan preset LeakSanitizer checks at exit that nothing
// of them is left allocated; the processor itself is destroyed at exit like
// any static.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kelda/kelda_2223.h"
#include "support/sample_data.h"

namespace {

constexpr int kRequests = 10000;

std::vector<std::string> RequestMix() {
  return {
      kelda_test::ExampleSpellRequest("S0002"),
      kelda_test::ExampleSpellRequest("S0004"),
      R"({"Group":"NAC","Spell":{"Id":"S9"}})",
      R"({"Group":"APC","Spell":{"Id":"S8","Episodes":[{"Id":"E1"},{"Age":"x","Diagnosis":[]}]}})",
      R"({"Group":"XYZ","Spell":{"Episodes":[{"Id":"E1"}]}})",
      R"({"Group":"APC","Spell":{"Episodes":[1]}})",
      R"({"Group":"APC","Spell":{"Id":"\ud800"}})",
      "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[",
      "",
  };
}

TEST(LeakCheck, ThreePreparationsAndTenThousandRequests) {
  const std::string folder = kelda_test::SampleDataFolder();
  const std::vector<std::string> requests = RequestMix();
  std::string buffer(1 << 16, '\0');
  const auto size = static_cast<uint32_t>(buffer.size());
  // The middle load fails: its tables are emptied and rebuilt from nothing.
  const std::string preparations[] = {folder, "no-such-folder/", folder};
  int answered = 0;
  for (int preparation = 0; preparation < 3; ++preparation) {
    const std::string& directory = preparations[preparation];
    if (!directory.empty()) {
      EXPECT_EQ(CS_Prepare(directory.c_str()), directory == folder) << directory;
    }
    for (int i = preparation; i < kRequests; i += 3) {
      const std::string& request = requests[static_cast<size_t>(i) % requests.size()];
      if (CS_Process(0, request.c_str(), &buffer[0], size) >= 3) ++answered;
      if (i % 500 == 0) CS_GetSchema(&buffer[0], size);
    }
  }
  EXPECT_EQ(answered, kRequests);
}

}  // namespace
