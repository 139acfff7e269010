#include "refdata/deciphered_csv.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/data_files.h"
#include "support/test_files.h"

namespace kelda {
namespace {

const std::string kKey = "KTV_5917quillbne";

// Cells are views into the deciphered text, and dropping quotes moves bytes
// within it: every cell kept from earlier rows must still read as it did,
// after the rest of the file was read. The text is long enough to need
// several reads from the file, and quoted cells sit on either side of where
// those reads meet.
TEST(DecipheredCsv, CellsOfEveryRowStayValidUntilTheFileCloses) {
  std::string text;
  std::vector<std::vector<std::string>> expected;
  for (int row = 0; text.size() < 200000; ++row) {
    const std::string n = std::to_string(row);
    switch (row % 4) {
      case 0:
        text += "L" + n + ",C" + n + "," + n + "\n";
        expected.push_back({"L" + n, "C" + n, n});
        break;
      case 1:
        text += "\"q,\"\"" + n + "\",x\"\"y\n";
        expected.push_back({"q," + n, "xy"});
        break;
      case 2:
        text += "a\"b\nc\"d,\n";
        expected.push_back({"ab\ncd", ""});
        break;
      case 3:
        text += std::string(static_cast<size_t>(row % 97), 'z') + "\n";
        expected.push_back({std::string(static_cast<size_t>(row % 97), 'z')});
        break;
    }
  }
  kelda_test::TemporaryFolder dir;
  const std::string path = dir.path() + "views.csv.enc";
  ASSERT_TRUE(kelda_test::WriteEncipheredFile(path, text, kKey));

  DecipheredCsv csv;
  ASSERT_TRUE(csv.Open(path, kKey, CsvOptions{}));
  std::vector<std::vector<std::string_view>> kept;
  while (csv.ReadRow() != 0) kept.push_back(csv.cells());
  EXPECT_EQ(csv.ReadRow(), 0);
  ASSERT_EQ(kept.size(), expected.size());
  for (size_t row = 0; row < kept.size(); ++row) {
    ASSERT_EQ(std::vector<std::string>(kept[row].begin(), kept[row].end()), expected[row])
        << "row " << row;
  }
}

TEST(DecipheredCsv, ReopeningReadsTheNewFileFromItsStart) {
  kelda_test::TemporaryFolder dir;
  ASSERT_TRUE(kelda_test::WriteEncipheredFile(dir.path() + "a.csv.enc", "h\na,b\n", kKey));
  ASSERT_TRUE(kelda_test::WriteEncipheredFile(dir.path() + "b.csv.enc", "c\n", kKey));
  DecipheredCsv csv;
  CsvOptions skip;
  skip.skipHeader = true;
  ASSERT_TRUE(csv.Open(dir.path() + "a.csv.enc", kKey, skip));
  ASSERT_EQ(csv.ReadRow(), 2);
  EXPECT_EQ(csv.rowLine(), 2u);
  ASSERT_TRUE(csv.Open(dir.path() + "b.csv.enc", kKey, CsvOptions{}));
  ASSERT_EQ(csv.ReadRow(), 1);
  EXPECT_EQ(csv.cells()[0], "c");
  EXPECT_EQ(csv.rowLine(), 1u);
  EXPECT_FALSE(csv.Open(dir.path() + "absent.csv.enc", kKey, CsvOptions{}));
  EXPECT_EQ(csv.ReadRow(), 0);
}

}  // namespace
}  // namespace kelda
