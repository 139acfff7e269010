/*
 * Turns CSV headers into column layouts, and rows that point to such layouts into one JSON
 * request, and compares both with exact results. FromHeader decides which columns are single
 * fields and which are numbered elements of a list. BuildCsvRequest then follows each row's own
 * layout, so rows with different columns can meet in one spell. A normaliser and its notes may be
 * passed along to rewrite values and count the rewrites.
 */
#include "group_csv_layout.h"

#include <memory>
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
  // SpellId is held apart from the single fields. REF_ has no number, _1 no name and Loopback1 no
  // underscore, so none of the three is taken for a list element.
  EXPECT_EQ(singles, (std::vector<std::string>{"Id", "Age", "REF_", "_1", "Loopback1"}));
  ASSERT_EQ(layout.lists.size(), 2u);
  EXPECT_EQ(layout.lists[0].name, "Diagnosis");
  // Elements are ordered by number, 1, 2, 10, which gives columns 6, 3, 1; ordered as text,
  // Diagnosis_10 would come before Diagnosis_2. The missing numbers 3 to 9 take no place.
  EXPECT_EQ(layout.lists[0].columns, (std::vector<std::size_t>{6, 3, 1}));
  EXPECT_EQ(layout.lists[1].name, "Procedure");
  EXPECT_EQ(layout.lists[1].columns, (std::vector<std::size_t>{5}));
}

TEST(CsvLayout, HeaderWithoutSpellIdIsRefused) {
  CsvLayout layout;
  std::string error;
  EXPECT_FALSE(CsvLayout::FromHeader({"Id", "Spell"}, layout, error));
  EXPECT_EQ(error, "the header has no \"SpellId\" column");
  EXPECT_TRUE(CsvLayout::FromHeader({"Id", " spellid"}, layout, error));
  EXPECT_EQ(layout.spellIdColumn, 1u);
}

// Returns a shared pointer because several rows hold the same layout.
std::shared_ptr<const CsvLayout> Layout(const CsvRow& header) {
  auto layout = std::make_shared<CsvLayout>();
  std::string error;
  EXPECT_TRUE(CsvLayout::FromHeader(header, *layout, error)) << error;
  return layout;
}

TEST(BuildCsvRequest, WritesOneEpisodePerRowUnderTheSpellsId) {
  auto layout = Layout({"SpellId", "Id", "Age", "Diagnosis_2", "Diagnosis_1"});
  // A spell may go on in an input with other columns.
  auto other = Layout({"Id", "SpellId", "Procedure_1"});
  // Diagnosis_1 is the fifth column: an empty first element before a filled
  // second is kept as "", trailing empty elements are dropped.
  std::vector<CsvEpisodeRow> rows = {{layout, {"S\"1", "E1", "", "I10X", "I219"}, 0, 2},
                                     {layout, {"S\"1", "E2", "45", "I10X", ""}, 0, 3},
                                     {layout, {"S\"1", "E3", "45", "", ""}, 0, 4},
                                     {layout, {"S\"1"}, 0, 5},
                                     {other, {"E5", "S\"1", "K401"}, 1, 2}};
  // The fourth row has just its first cell. The missing ones count as empty, so Id and Age become
  // "" and Diagnosis an empty list.
  EXPECT_EQ(BuildCsvRequest("NAC", rows),
            "{\"Group\":\"NAC\",\"Spell\":{\"Id\":\"S\\\"1\",\"Episodes\":["
            "{\"Id\":\"E1\",\"Age\":\"\",\"SpellId\":\"S\\\"1\",\"Diagnosis\":[\"I219\",\"I10X\"]},"
            "{\"Id\":\"E2\",\"Age\":\"45\",\"SpellId\":\"S\\\"1\",\"Diagnosis\":[\"\",\"I10X\"]},"
            "{\"Id\":\"E3\",\"Age\":\"45\",\"SpellId\":\"S\\\"1\",\"Diagnosis\":[]},"
            "{\"Id\":\"\",\"Age\":\"\",\"SpellId\":\"S\\\"1\",\"Diagnosis\":[]},"
            "{\"Id\":\"E5\",\"SpellId\":\"S\\\"1\",\"Procedure\":[\"K401\"]}]}}");
}

TEST(BuildCsvRequest, NormalisesAndCountsEachRewrite) {
  GroupSchema schema;
  std::string error;
  ASSERT_TRUE(
      GroupSchema::Read(R"({"SpellEpisode":{"Modes":[{"Name":"APC","InputEpisodeFields":[)"
                        R"({"Name":"Age","Type":"string"},)"
                        R"({"Name":"Diagnosis","Type":"stringarray","uppercase":"true"}]}]}})",
                        schema, error))
      << error;
  ValueNormaliser normaliser(schema);
  auto layout = Layout({"SpellId", "Age", "Note", "Diagnosis_1", "Diagnosis_2"});
  InputNotes notes;
  std::vector<CsvEpisodeRow> rows = {{layout, {"S1", " 45 ", " x ", "i21.9", "I10X"}, 0, 2}};
  EXPECT_EQ(BuildCsvRequest("APC", rows, &normaliser, &notes),
            "{\"Group\":\"APC\",\"Spell\":{\"Id\":\"S1\",\"Episodes\":[{\"Age\":\"45\","
            "\"Note\":\" x \",\"SpellId\":\"S1\",\"Diagnosis\":[\"I219\",\"I10X\"]}]}}");
  // Note is not in the schema, so it keeps its spaces and is not counted. i21.9 loses its dot and
  // becomes upper case, while I10X needs no change, so Diagnosis counts 1 rewrite and not 2.
  EXPECT_EQ(notes.SummaryText(), "values rewritten by --normalise:\n  1  Age\n  1  Diagnosis\n");
}

}  // namespace
}  // namespace kelda_tool
