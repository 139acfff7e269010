// A CSV header read against the plug-in's schema (its golden copy): which
// column gives which field, what is said about the rest, the mode a header
// is for, and the --map rules.
#include "group_csv_header.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kelda_tool {
namespace {

// Reads the golden schema whole, from the path the build puts in KELDA_GOLDEN_SCHEMA. A failed
// read is reported with EXPECT_TRUE because the fatal ASSERT macros cannot stand in a function
// that returns a value; the calling test goes on with whatever the schema then holds.
GroupSchema PluginSchema() {
  std::ifstream file(KELDA_GOLDEN_SCHEMA);
  std::stringstream text;
  text << file.rdbuf();
  GroupSchema schema;
  std::string error;
  EXPECT_TRUE(GroupSchema::Read(text.str(), schema, error)) << error;
  return schema;
}

// The layout as text: "SpellId@0 Id@1 SEX@3 Diagnosis[4,2]".
std::string Dump(const CsvHeaderReading& reading) {
  std::string text = reading.hasSpellId ? "SpellId@" + std::to_string(reading.layout.spellIdColumn)
                                        : std::string("no SpellId");
  for (const auto& single : reading.layout.singles) {
    text += " " + single.name + "@" + std::to_string(single.column);
  }
  for (const auto& list : reading.layout.lists) {
    text += " " + list.name + "[";
    // Columns stand in element order, not in header order: Diagnosis[10,9] means that element 1
    // comes from column 10, counted from 0.
    for (std::size_t i = 0; i < list.columns.size(); ++i) {
      text += (i > 0 ? "," : "") + std::to_string(list.columns[i]);
    }
    text += "]";
  }
  return text;
}

// Adds every rule first and then checks them together against the schema's fields. Add sees just
// the text of a rule, so a wrong field name comes to light in the second step.
ColumnMap Rules(const GroupSchema& schema, const std::vector<std::string>& rules) {
  ColumnMap map;
  std::string error;
  for (const std::string& rule : rules) EXPECT_TRUE(map.Add(rule, error)) << error;
  EXPECT_TRUE(map.CheckFields(FieldsGroupingReads(schema), ListFieldsGroupingReads(schema), error))
      << error;
  return map;
}

struct HeaderCase {
  const char* name;
  CsvRow header;
  std::vector<std::string> rules;
  std::string layout;
  std::vector<std::string> notes;  // for APC
  // Required fields without a column are named here in one message, while other fields of the
  // mode, such as Procedure, go to the notes.
  std::string missingRequired;
  bool strictFailure;
};

TEST(CsvHeader, MatchesFieldsLooselyByRuleAndSaysWhatIsNotRead) {
  const GroupSchema schema = PluginSchema();
  // In the last case SEX is claimed three times: "sex" matches loosely, "SEX" displaces it by
  // exact spelling, and "GENDER" displaces that by its rule, which leaves index 3. Diagnosis_01
  // and Diagnosis_1 both mean element 1, and the first keeps its place. Messages count columns
  // from 1, so index 3 is called column 4. In the second case unread columns such as Note still
  // get a place in the layout, since they are passed on.
  const HeaderCase cases[] = {
      {"every field under its own name",
       {"SpellId", "Id", "PROCODET", "Age", "SEX", "CLASSPAT", "ADMIMETH", "MAINSPEF", "TRETSPEF",
        "Diagnosis_2", "Diagnosis_1", "Procedure_1", "GateTriggerPos"},
       {},
       "SpellId@0 Id@1 PROCODET@2 Age@3 SEX@4 CLASSPAT@5 ADMIMETH@6 MAINSPEF@7 TRETSPEF@8 "
       "GateTriggerPos@12 Diagnosis[10,9] Procedure[11]",
       {},
       "",
       false},
      {"case and surrounding spaces ignored, said once",
       {"spellid", "Id", " SEX", "diagnosis_1", "Note", "Foo_1", "ATTENDED"},
       {},
       "SpellId@0 Id@1 SEX@2 Note@4 ATTENDED@6 Diagnosis[3] Foo[5]",
       {"columns matched ignoring case and surrounding spaces: \"spellid\" as SpellId, \" SEX\" "
        "as SEX, \"diagnosis_1\" as Diagnosis_1",
        "columns not read by the plug-in in APC, passed on unchanged: \"ATTENDED\", \"Note\", "
        "\"Foo_1\"",
        "APC fields with no column: Procedure"},
       "required APC fields with no column: PROCODET, Age, CLASSPAT, ADMIMETH, MAINSPEF, "
       "TRETSPEF; every episode fails validation (--map FIELD=COLUMN names the column of a "
       "field)",
       true},
      {"an extract's own names mapped, numbered columns by pattern",
       {"SPELL", "EPI", "PROCODET", "AGE_YRS", "GENDER", "CLASSPAT", "ADMIMETH", "MAINSPEF",
        "TRETSPEF", "DIAG_01", "DIAG_02", "OPER_1"},
       {"SpellId=SPELL", "Id=EPI", "Age=AGE_YRS", "SEX=GENDER", "Diagnosis=DIAG_##",
        "Procedure=oper_#"},
       "SpellId@0 Id@1 PROCODET@2 Age@3 SEX@4 CLASSPAT@5 ADMIMETH@6 MAINSPEF@7 TRETSPEF@8 "
       "Diagnosis[9,10] Procedure[11]",
       {},
       "",
       false},
      {"two columns for one field: the mapped, then the exactly spelled, then the first is sent",
       {"SpellId", "sex", "SEX", "GENDER", "Diagnosis_01", "Diagnosis_1"},
       {"SEX=GENDER"},
       "SpellId@0 SEX@3 Diagnosis[4]",
       {"two columns for SEX: \"SEX\" (column 3) and \"sex\" (column 2); \"sex\" is not sent",
        "two columns for SEX: \"GENDER\" (column 4) and \"SEX\" (column 3); \"SEX\" is not sent",
        ("two columns for Diagnosis element 1: \"Diagnosis_01\" (column 5) and \"Diagnosis_1\" "
         "(column 6); \"Diagnosis_1\" is not sent"),
        "columns matched ignoring case and surrounding spaces: \"sex\" as SEX",
        "APC fields with no column: Id, Procedure"},
       "required APC fields with no column: " + std::string("PROCODET, Age, CLASSPAT, ADMIMETH, ") +
           "MAINSPEF, TRETSPEF; every episode fails validation (--map FIELD=COLUMN names the "
           "column of a field)",
       true},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    CsvHeaderReading reading = ReadCsvHeader(row.header, schema, Rules(schema, row.rules));
    EXPECT_EQ(Dump(reading), row.layout);
    // ReadCsvHeader is told no mode. The notes, the missing fields and the strict failure are
    // worked out here from the reading and the APC part of the schema.
    CsvHeaderVerdict verdict = JudgeCsvHeader(reading, *schema.Find("APC"));
    std::vector<std::string> expected = row.notes;
    // Both lists are sorted, so the texts must match but their order does not matter.
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> notes = verdict.notes;
    std::sort(notes.begin(), notes.end());
    EXPECT_EQ(notes, expected);
    EXPECT_EQ(verdict.missingRequired, row.missingRequired);
    EXPECT_EQ(verdict.strictFailure, row.strictFailure);
  }
}

struct GuessCase {
  CsvRow header;
  // False when no mode could be picked; the mode then stays empty, but the reason is still filled.
  bool told;
  std::string mode;
  std::string reason;
};

TEST(CsvHeader, ModeIsGuessedOnlyWhenOneModesOwnFieldsArePresent) {
  const GroupSchema schema = PluginSchema();
  // Age and Diagnosis_1 decide nothing, as more than one mode reads them, while ATTENDED alone is
  // enough for NAC. Fields of two modes in one header prevent a guess. The reason spells fields as
  // the schema does, so admimeth turns up as ADMIMETH.
  const GuessCase cases[] = {
      {{"SpellId", "CLASSPAT", "admimeth", "Age"},
       true,
       "APC",
       "the header has APC fields CLASSPAT, ADMIMETH"},
      {{"SpellId", "ATTENDED", "Age"}, true, "NAC", "the header has NAC fields ATTENDED"},
      {{"SpellId", "ATTENDED", "CLASSPAT"},
       false,
       "",
       "the header has APC fields CLASSPAT, NAC fields ATTENDED"},
      {{"SpellId", "Age", "Diagnosis_1"},
       false,
       "",
       "the header has no field that only one mode reads"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.reason);
    CsvHeaderReading reading = ReadCsvHeader(row.header, schema, ColumnMap());
    std::string mode;
    std::string reason;
    EXPECT_EQ(GuessModeFromHeader(reading, schema, mode, reason), row.told);
    EXPECT_EQ(mode, row.mode);
    EXPECT_EQ(reason, row.reason);
  }
}

TEST(ColumnMap, RefusesRulesThatCannotApply) {
  const GroupSchema schema = PluginSchema();
  const std::pair<const char*, const char*> cases[] = {
      {"SEX", "\"SEX\" is not FIELD=COLUMN"},
      {"SEX=", "\"SEX=\" is not FIELD=COLUMN"},
      {"Diagnosis=DIAG_#_#",
       "\"Diagnosis=DIAG_#_#\": only one run of # may stand for the "
       "element number"},
      {"Diagnosis=DIAGS",
       "--map Diagnosis=DIAGS: Diagnosis is a list; map it to numbered "
       "columns, such as Diagnosis=DIAGS_##"},
      {"SEX=SEX_#", "--map SEX=SEX_#: SEX is a single field; its column has no #"},
      {"Gender=SEX", "--map Gender=SEX: Gender is not a field that grouping reads"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.first);
    ColumnMap map;
    std::string error;
    // A rule can be refused in two places: for its form when it is added, or by CheckFields, which
    // has the schema and can tell that Diagnosis is a list and SEX is not. The test accepts either
    // place, but the message must match exactly.
    if (map.Add(row.first, error)) {
      EXPECT_FALSE(
          map.CheckFields(FieldsGroupingReads(schema), ListFieldsGroupingReads(schema), error));
    }
    EXPECT_EQ(error, row.second);
  }
}

TEST(ColumnMap, ReadsAFileOfRulesAndSpellsFieldsAsTheSchema) {
  std::string path = ::testing::TempDir() + "columns.txt";
  // Binary mode keeps each \r\n as written on every platform.
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  // The byte-order mark, the comment line, the carriage returns, the blank line and the spaces
  // around = must all drop out, leaving two rules.
  std::fputs("\xEF\xBB\xBF# our extract\r\nsex = GENDER\r\n\r\ndiagnosis=Dx#\n", file);
  std::fclose(file);
  const GroupSchema schema = PluginSchema();
  ColumnMap map;
  std::string error;
  ASSERT_TRUE(map.AddFile(path, error)) << error;
  // AddFile is given no schema, so it is this call that turns the rule's field sex into SEX and
  // diagnosis into Diagnosis.
  ASSERT_TRUE(map.CheckFields(FieldsGroupingReads(schema), ListFieldsGroupingReads(schema), error))
      << error;
  std::uint64_t number = 0;
  const ColumnMap::Rule* rule = map.Match(" gender ", number);
  ASSERT_NE(rule, nullptr);
  EXPECT_EQ(rule->field, "SEX");
  // One # takes a whole run of digits, so DX12 gives 12. Without digits, or with text after them,
  // there is no match.
  rule = map.Match("DX12", number);
  ASSERT_NE(rule, nullptr);
  EXPECT_EQ(rule->field, "Diagnosis");
  EXPECT_EQ(number, 12u);
  EXPECT_EQ(map.Match("Dx", number), nullptr);
  EXPECT_EQ(map.Match("Dx1a", number), nullptr);

  ColumnMap broken;
  std::FILE* bad = std::fopen(path.c_str(), "wb");
  ASSERT_NE(bad, nullptr);
  std::fputs("SEX=GENDER\nAge\n", bad);
  std::fclose(bad);
  EXPECT_FALSE(broken.AddFile(path, error));
  EXPECT_EQ(error, path + ":2: \"Age\" is not FIELD=COLUMN");
}

}  // namespace
}  // namespace kelda_tool
