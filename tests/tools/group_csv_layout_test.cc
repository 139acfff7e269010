#include "group_csv_layout.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

namespace kelda_tool {
namespace {

TEST(CsvLayout, ReadsSpellIdSingleFieldsAndNumberedListColumns) {
  CsvLayout layout;
  std::string error;
  ASSERT_TRUE(CsvLayout::FromHeader({"Id", "Diagnosis_10", "SpellId", "Diagnosis_2", "Age",
                                     "Procedure_1", "Diagnosis_1", "REF_", "_1", "Loopback1"},
                                    layout, error));
  EXPECT_EQ(layout.columnCount, 10u);
  EXPECT_EQ(layout.spellIdColumn, 2u);
  std::vector<std::string> singles;
  for (const auto& field : layout.singles) singles.push_back(field.name);
  EXPECT_EQ(singles, (std::vector<std::string>{"Id", "Age", "REF_", "_1", "Loopback1"}));
  ASSERT_EQ(layout.lists.size(), 2u);
  EXPECT_EQ(layout.lists[0].name, "Diagnosis");
  EXPECT_EQ(layout.lists[0].columns, (std::vector<std::size_t>{6, 3, 1}));
  EXPECT_EQ(layout.lists[1].name, "Procedure");
  EXPECT_EQ(layout.lists[1].columns, (std::vector<std::size_t>{5}));
}

TEST(CsvLayout, HeaderWithoutSpellIdIsRefused) {
  CsvLayout layout;
  std::string error;
  EXPECT_FALSE(CsvLayout::FromHeader({"Id", "spellid"}, layout, error));
  EXPECT_EQ(error, "the header has no \"SpellId\" column");
}

TEST(BuildCsvRequest, WritesOneEpisodePerRowUnderTheSpellsId) {
  CsvLayout layout;
  std::string error;
  ASSERT_TRUE(
      CsvLayout::FromHeader({"SpellId", "Id", "Age", "Diagnosis_2", "Diagnosis_1"}, layout, error));
  // Diagnosis_1 is the fifth column: an empty first element before a filled
  // second is kept as "", trailing empty elements are dropped.
  std::string request = BuildCsvRequest(layout, "NAC",
                                        {{"S\"1", "E1", "", "I10X", "I219"},
                                         {"S\"1", "E2", "45", "I10X", ""},
                                         {"S\"1", "E3", "45", "", ""},
                                         {"S\"1"}});
  EXPECT_EQ(request,
            "{\"Group\":\"NAC\",\"Spell\":{\"Id\":\"S\\\"1\",\"Episodes\":["
            "{\"Id\":\"E1\",\"Age\":\"\",\"SpellId\":\"S\\\"1\",\"Diagnosis\":[\"I219\",\"I10X\"]},"
            "{\"Id\":\"E2\",\"Age\":\"45\",\"SpellId\":\"S\\\"1\",\"Diagnosis\":[\"\",\"I10X\"]},"
            "{\"Id\":\"E3\",\"Age\":\"45\",\"SpellId\":\"S\\\"1\",\"Diagnosis\":[]},"
            "{\"Id\":\"\",\"Age\":\"\",\"SpellId\":\"S\\\"1\",\"Diagnosis\":[]}]}}");
}

}  // namespace
}  // namespace kelda_tool
