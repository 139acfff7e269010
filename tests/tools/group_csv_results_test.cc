/*
 * Pins the CSV text made from grouping responses by comparing whole strings, with separators,
 * quoting and line ends included. A JSON response is parsed with RapidJSON and handed to writers
 * that append to a caller's string: one gives a row per episode, the other a row per error. The
 * spell id in the first column comes from the caller's argument and not from the response, so that
 * both outputs can be joined on it. The last test covers an earlier step, where input cells to be
 * carried along are picked out by column name.
 */
#include "group_csv_results.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

namespace kelda_tool {
namespace {

// An empty rows means that nothing may be appended, not even a line end.
struct ResultRowsCase {
  const char* name;
  const char* response;
  std::string rows;
};

// The responses are in the real plug-in's layouts.
TEST(AppendCsvResultRows, WritesOneQuotedRowPerEpisode) {
  // List items are joined by a semicolon, errors by a bar, and an error's Field, Message, Value
  // and Index by slashes, so a blank Age without value or index becomes Age/is blank//. An error's
  // Section is left out. A quote inside a quoted cell is doubled.
  const ResultRowsCase cases[] = {
      {"APC, grouped",
       R"({"Success":true,"Id":"S1","DominantNpoc":"A","DominantServiceLine":"01A",)"
       R"("Episodes":[{"Id":"E1","Success":true,"DominantNpoc":"A","DominantServiceLine":"01A",)"
       R"("ServiceLine":["01A","02B"]}]})",
       "S,E1,true,01A,A,01A;02B,,true,01A,A,\n"},
      {"APC, errors joined, a cell with a quote quoted",
       R"({"Success":true,"Id":"S1","DominantServiceLine":"","Episodes":[{"Id":"E\"1",)"
       R"("Success":false,"Errors":[{"Field":"Age","Message":"is blank","Value":"","Index":""},)"
       R"({"Field":"Diagnosis","Message":"is invalid","Value":"X","Index":"2"}],)"
       R"("ServiceLine":[]}]})",
       "S,\"E\"\"1\",false,,,,Age/is blank//|Diagnosis/is invalid/X/2,true,,,\n"},
      {"the spell's error on every row, a cell with a comma quoted",
       R"({"Success":false,"Errors":[{"Field":"PLUGIN","Message":"Unknown grouping method, )"
       R"(please use APC/NAC","Value":"","Index":"","Section":"episode"}],)"
       R"("Episodes":[{"Id":"E1","Success":false},{"Id":"E2","Success":false}]})",
       "S,E1,false,,,,,false,,,\"PLUGIN/Unknown grouping method, please use APC/NAC//\"\n"
       "S,E2,false,,,,,false,,,\"PLUGIN/Unknown grouping method, please use APC/NAC//\"\n"},
      // NAC writes no spell-level service line, so those cells stay empty.
      {"NAC, the first episode grouped",
       R"({"Success":true,"Id":"S1","Episodes":[{"Id":"E1","Success":true,"DominantNpoc":"A",)"
       R"("DominantServiceLine":"NCB01A"},{"Id":"E2","Success":false}]})",
       "S,E1,true,NCB01A,A,,,true,,,\nS,E2,false,,,,,true,,,\n"},
      {"no episodes", R"({"Success":true,"Id":"S1","DominantServiceLine":"","Episodes":[]})", ""},
      {"not a response", "{}", ""},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    rapidjson::Document response;
    response.Parse(row.response);
    // Stops the test here, since rows built from a half-parsed document would say nothing about
    // the writer.
    ASSERT_FALSE(response.HasParseError());
    std::string out;
    AppendCsvResultRows(response, "S", out);
    EXPECT_EQ(out, row.rows);
  }
}

// One kept row is given for two episodes, so E2 must get empty cells rather than a shorter row: 11
// fixed columns, 3 extras and 2 kept ones make 16 cells, hence 15 separating commas in both rows.
// An extra that the episode lacks is an empty cell too.
TEST(AppendCsvResultRows, ExtraItemsAndKeptColumnsFollowInTheirOrder) {
  rapidjson::Document response;
  response.Parse(R"({"Success":true,"Id":"S1","DominantServiceLine":"01A","Episodes":[)"
                 R"({"Id":"E1","Success":true,"DominantServiceLine":"01A","ServiceLine":["01A"],)"
                 R"("DGVP":"K401","Procedure":["K401","Y791"]},{"Id":"E2","Success":true}]})");
  ASSERT_FALSE(response.HasParseError());
  CsvResultColumns columns;
  columns.extras = {"DGVP", "Procedure", "Absent"};
  columns.kept = {"Ward, bed", "Note"};
  EXPECT_EQ(CsvResultHeader(columns),
            "SpellId,Id,Success,DominantServiceLine,DominantNpoc,ServiceLine,Errors,SpellSuccess,"
            "SpellDominantServiceLine,SpellDominantNpoc,SpellErrors,DGVP,Procedure,Absent,"
            "\"Ward, bed\",Note\n");
  std::string out;
  AppendCsvResultRows(response, "S1", out, columns, {{"W1", "say \"hi\""}});
  EXPECT_EQ(out,
            "S1,E1,true,01A,,01A,,true,01A,,,K401,K401;Y791,,W1,\"say \"\"hi\"\"\"\n"
            "S1,E2,true,,,,,true,01A,,,,,,,\n");
}

// The spell's own errors come first, with an empty EpisodeId. The value I2/1|9 holds the
// characters that join errors in a result row; here it has its own cell, so it stays readable as
// one value.
TEST(AppendCsvErrorRows, OneRowPerErrorThatJoinsOnItsIds) {
  rapidjson::Document response;
  response.Parse(
      R"({"Success":false,"Errors":[{"Field":"PLUGIN","Message":"Unknown","Value":"","Index":""}],)"
      R"("Episodes":[{"Id":"E1","Success":false,"Errors":[)"
      R"({"Field":"Diagnosis","Message":"is invalid","Value":"I2/1|9","Index":"0"},)"
      R"({"Field":"Age","Message":"is blank","Value":"","Index":""}]},{"Id":"E2","Success":true}]})");
  ASSERT_FALSE(response.HasParseError());
  std::string out = CsvErrorsHeader();
  AppendCsvErrorRows(response, "S,1", out);
  EXPECT_EQ(out,
            "SpellId,EpisodeId,Field,Message,Value,Index\n"
            "\"S,1\",,PLUGIN,Unknown,,\n"
            "\"S,1\",E1,Diagnosis,is invalid,I2/1|9,0\n"
            "\"S,1\",E1,Age,is blank,,\n");
}

TEST(KeptCells, TakesTheNamedColumnsOfEachRowAndNamesTheMissing) {
  CsvLayout layout;
  std::string error;
  ASSERT_TRUE(CsvLayout::FromHeader({"SpellId", "Id", "Ward"}, layout, error));
  std::vector<std::string> missing;
  // The second row is shorter than the header, so its Ward is empty. Bed is not in the header: it
  // gives an empty cell in both rows but is named in missing once.
  const auto cells =
      KeptCells(layout, {{"S1", "E1", "W1"}, {"S1", "E2"}}, {"Ward", "Bed"}, missing);
  EXPECT_EQ(cells, (std::vector<std::vector<std::string>>{{"W1", ""}, {"", ""}}));
  EXPECT_EQ(missing, std::vector<std::string>{"Bed"});
}

}  // namespace
}  // namespace kelda_tool
