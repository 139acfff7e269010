// What `kelda group` does to a JSON-lines request before the plug-in gets
// it, and how it explains a "{}" answer.
#include "group_json_request.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace kelda_tool {
namespace {

// Reads the schema from the path that the build passes in as a macro, so the expected texts below
// depend on that file's fields, code rules and episode limits. The tests keep the result in a
// local that outlives the preparers made from it.
GroupSchema PluginSchema() {
  std::ifstream file(KELDA_GOLDEN_SCHEMA);
  std::stringstream text;
  text << file.rdbuf();
  GroupSchema schema;
  std::string error;
  EXPECT_TRUE(GroupSchema::Read(text.str(), schema, error)) << error;
  return schema;
}

// Puts the warnings, one to a line, before the summary, so that one string comparison covers both.
// An empty string means that nothing was noted.
std::string Dump(const InputNotes& notes) {
  std::string text;
  for (const std::string& warning : notes.Warnings()) text += warning + "\n";
  text += notes.SummaryText();
  return text;
}

// An empty group leaves the request's own Group alone. The notes member is compared with the text
// from Dump, so an empty one demands that nothing was counted.
struct PrepareCase {
  const char* name;
  std::string group;
  bool coerce;
  bool normalise;
  std::string line;
  JsonRequestPreparer::Outcome outcome;
  std::string sent;  // Rewritten: the text; Refused: the refusal
  std::string notes;
};

// Wraps the members in an APC request with one episode. They follow a comma, so an empty string
// would give invalid JSON.
std::string Episode(const std::string& members) {
  return R"({"Group":"APC","Spell":{"Id":"S1","Episodes":[{"Id":"E1",)" + members + "}]}}";
}

TEST(JsonRequestPreparer, PassesRewritesOrRefusesEachLine) {
  using Outcome = JsonRequestPreparer::Outcome;
  const GroupSchema schema = PluginSchema();
  const ValueNormaliser normaliser(schema);
  // With --coerce, 45.0 becomes "45", a lone string becomes a list of one, and a null member is
  // dropped. The number 5 for REFSOURC could mean "5" or "05", so the line is refused instead of
  // guessed at. Note stays as it is in these cases, under --coerce and --normalise alike. The
  // warnings count lines, not values.
  const PrepareCase cases[] = {
      {"strings pass as they are", "", false, false, Episode(R"("Age":"45","Diagnosis":["I219"])"),
       Outcome::AsIs, "", ""},
      {"values the plug-in ignores are counted, the line is sent as it is", "", false, false,
       Episode(R"("Age":45,"SEX":true,"Diagnosis":"I219","Procedure":["K401",4011],"Note":5)"),
       Outcome::AsIs, "",
       "Age is a JSON number on 1 line; the plug-in reads only strings; --coerce converts them\n"
       "Diagnosis is a string, not a list, on 1 line; the plug-in reads it only as an array of "
       "strings; --coerce makes it a one-element list\n"
       "Procedure holds elements that are not strings on 1 line; the plug-in skips them, moving "
       "the later codes up; --coerce converts numbers\n"
       "SEX is a JSON boolean on 1 line; the plug-in reads only strings; write the value as "
       "text\n"},
      {"--coerce converts by the rules and leaves null out", "", true, false,
       Episode(R"("Age":45.0,"Diagnosis":"I219","Procedure":null,"Note":5)"), Outcome::Rewritten,
       Episode(R"("Age":"45","Diagnosis":["I219"],"Note":5)"),
       "values converted by --coerce:\n  1  Age\n  1  Diagnosis\n"},
      {"--coerce refuses the whole line for one value", "", true, false,
       Episode(R"("Age":"45","REFSOURC":5)"), Outcome::Refused,
       "REFSOURC: the number 5 in a field whose codes have leading zeros cannot tell \"5\" from "
       "\"05\"; give the codes as text (--coerce)",
       ""},
      {"--coerce on the spell's own members", "", true, false,
       R"({"Group":"APC","Spell":{"Id":17,"Episodes":[]}})", Outcome::Rewritten,
       R"({"Group":"APC","Spell":{"Id":"17","Episodes":[]}})",
       "values converted by --coerce:\n  1  Id\n"},
      {"--mode replaces Group", "NAC", false, false, Episode(R"("Age":"45")"), Outcome::Rewritten,
       R"({"Group":"NAC","Spell":{"Id":"S1","Episodes":[{"Id":"E1","Age":"45"}]}})", ""},
      {"--normalise trims, upper-cases and drops the dots of codes", "", false, true,
       Episode(R"("SEX":" 1 ","Diagnosis":[" i21.9","K40.1 "],"Note":" x ")"), Outcome::Rewritten,
       Episode(R"("SEX":"1","Diagnosis":["I219","K401"],"Note":" x ")"),
       "values rewritten by --normalise:\n  1  Diagnosis\n  1  SEX\n"},
      {"a spell over its mode's episode limit", "", false, false,
       R"({"Group":"NAC","Spell":{"Id":"S1","Episodes":[{"Id":"E1"},{"Id":"E2"}]}})", Outcome::AsIs,
       "",
       "spells.jsonl: 1 spell has more episodes than NAC's MaxEpisodes (1); grouped all the "
       "same\n"},
      {"a line that is not JSON goes as it is for the plug-in to answer", "NAC", true, true,
       "{\"Group\":", Outcome::AsIs, "", ""},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    JsonRequestPreparer::Settings settings;
    settings.group = row.group;
    settings.coerce = row.coerce;
    // A null normaliser turns normalising off. The preparer is given a pointer, so the normaliser
    // has to outlive it.
    settings.normaliser = row.normalise ? &normaliser : nullptr;
    JsonRequestPreparer preparer(schema, settings);
    std::string rewritten;
    std::string refusal;
    InputNotes notes;
    Outcome outcome = preparer.Prepare(row.line, 0, "spells.jsonl", rewritten, refusal, notes);
    EXPECT_EQ(outcome, row.outcome);
    // The rewritten text is compared only for a Rewritten outcome; otherwise both sides are empty
    // strings, and what Prepare leaves in the buffer is not pinned down.
    EXPECT_EQ(row.outcome == Outcome::Rewritten ? rewritten : std::string(),
              row.outcome == Outcome::Rewritten ? row.sent : std::string());
    // Unlike the rewritten text, the refusal must stay empty for the other outcomes.
    EXPECT_EQ(refusal, row.outcome == Outcome::Refused ? row.sent : std::string());
    EXPECT_EQ(Dump(notes), row.notes);
  }
}

TEST(JsonRequestPreparer, CountsTheSameWhetherTheLineIsWrittenAgainOrNot) {
  // As it is the line is only scanned; with --mode it is parsed and
  // written again. Both count alike.
  const GroupSchema schema = PluginSchema();
  // Mixes wrong types at spell and episode level with correct values, a null and an unlisted
  // member. The Group is NAC already, so the second round replaces it with the same value and both
  // rounds are judged by the same episode limit, which two episodes exceed.
  const std::string line =
      R"({"Group":"NAC","Spell":{"Id":5,"Episodes":[{"Id":"E1","Age":45,"SEX":true,)"
      R"("Diagnosis":"I219","Procedure":["K401",4011,["x"]],"TRETSPEF":["100"],"MAINSPEF":{},)"
      R"("Note":7},{"Id":"E2","Age":null,"Diagnosis":["I219"]}],"Episodes2":[{"Id":"E3"}]}})";
  std::vector<std::string> counted;
  for (const char* group : {"", "NAC"}) {
    JsonRequestPreparer::Settings settings;
    settings.group = group;
    JsonRequestPreparer preparer(schema, settings);
    std::string rewritten;
    std::string refusal;
    InputNotes notes;
    preparer.Prepare(line, 0, "spells.jsonl", rewritten, refusal, notes);
    counted.push_back(Dump(notes));
  }
  EXPECT_EQ(counted[0], counted[1]);
  // Equality alone would also hold if both rounds noted nothing, so the number of lines is checked
  // as well.
  EXPECT_EQ(std::count(counted[0].begin(), counted[0].end(), '\n'), 8) << counted[0];
}

TEST(JsonRequestPreparer, ScanReadsTheFactsReadRequestFactsReads) {
  // The scan of a line that goes as it is stands in for ReadRequestFacts;
  // one workspace for every line, so nothing may carry over.
  const GroupSchema schema = PluginSchema();
  // Default settings ask for no change, which is what makes Prepare pass these lines through as
  // they are and scan them.
  const JsonRequestPreparer preparer(schema, JsonRequestPreparer::Settings());
  JsonRequestPreparer::Workspace workspace;
  // The lines vary what a scanner could confuse: members in another order, names repeated or
  // nested at another depth, values of the wrong type, escapes, and text that is cut short or not
  // JSON.
  const char* const lines[] = {
      R"({"Group":"APC","Spell":{"Id":"S1","Episodes":[{"Id":"E1"}]}})",
      R"({"Spell":{"Episodes":[{"Id":"E1"}],"Id":"S2"},"Group":"NAC"})",
      R"({"Spell":{"Group":"APC","Episodes":[{"Group":"x"}]}})",
      R"({"Group":1,"Group":"NAC","Spell":{"Id":7,"Id":"S3"}})",
      R"({"Group":"APC","Group":"NAC","Spell":{"Id":"S4","Id":"S5"}})",
      R"({"Group":["APC"],"Other":{"Id":"X"},"Spell":[{"Id":"S6"}]})",
      R"({"Spell":{"Id":"S7"},"Spell":{"Id":"S8"},"Group":"APC"})",
      R"({"Spell":{},"Spell":{"Id":"S9"}})",
      R"({"Group":"APC","Spell":{"Id":"S10")",  // cut short: what came before counts
      R"({"Group":"APC","Spell":{"Id":"S11"}} trailing)",
      R"([{"Group":"APC","Spell":{"Id":"S12"}}])",
      R"({"Group":"A\u0050C","Spell":{"Id":"S\"13"}})",
      "not json",
      "",
  };
  for (const char* line : lines) {
    std::string rewritten;
    std::string refusal;
    InputNotes notes;
    ASSERT_EQ(preparer.Prepare(line, 0, "spells.jsonl", rewritten, refusal, notes, workspace),
              JsonRequestPreparer::Outcome::AsIs)
        << line;
    // Facts are present after a scan even for an empty line or one that is not JSON; a null
    // pointer is kept for lines that were not scanned.
    ASSERT_NE(workspace.facts(), nullptr) << line;
    // The expected values come from the other reader instead of being spelled out, so this pins
    // that the two agree, including on which of several repeated members counts. A change to one
    // reader needs the same change in the other.
    const RequestFacts expected = ReadRequestFacts(line, true);
    EXPECT_EQ(workspace.facts()->group, expected.group) << line;
    EXPECT_EQ(workspace.facts()->spellId, expected.spellId) << line;
  }
  // A line that is written again is not scanned: its facts are not known.
  JsonRequestPreparer::Settings withMode;
  // The first line asks for APC, so a mode of NAC forces it to be written again.
  withMode.group = "NAC";
  std::string rewritten;
  std::string refusal;
  InputNotes notes;
  JsonRequestPreparer(schema, withMode)
      .Prepare(lines[0], 0, "spells.jsonl", rewritten, refusal, notes, workspace);
  // The workspace still held the facts of the last scanned line before this call. They must be
  // cleared, or a caller would take them for those of the rewritten line.
  EXPECT_EQ(workspace.facts(), nullptr);
}

TEST(ExplainInvalidRequest, SaysWhyALineIsNotAGroupingRequest) {
  // The first text is 33 bytes long, so offset 33, counted from 0, is its end, where a comma or
  // brace was due. A lone [ is broken JSON too, yet gets the advice about arrays, which therefore
  // goes before the parse error. Episodes are counted from 1: in [{},5] the second is at fault.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"Group":"APC","Spell":{"Id":"S1")",
       "not valid JSON at byte offset 33: Missing a comma or '}' after an object member."},
      {"SpellId,Id,Age", "not valid JSON at byte offset 0: Invalid value."},
      {R"([{"Group":"APC","Spell":{}}])",
       "a JSON array, not a request: if the file is one JSON array, write one request per line"},
      {"[",
       "a JSON array, not a request: if the file is one JSON array, write one request per line"},
      {"\"text\"", "the line is a string, not an object"},
      {R"({"Spell":{"Id":"S1"}})", "no \"Group\""},
      {R"({"Group":5,"Spell":{}})", "\"Group\" is not a string"},
      {R"({"Group":"APC"})", "no \"Spell\""},
      {R"({"Group":"APC","Spell":[]})", "\"Spell\" is not an object"},
      {R"({"Group":"APC","Spell":{"Episodes":{}}})", "\"Episodes\" is not an array"},
      {R"({"Group":"APC","Spell":{"Episodes":[{},5]}})",
       "episode 2 of \"Episodes\" is not an object"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.first);
    EXPECT_EQ(ExplainInvalidRequest(row.first), row.second);
  }
}

}  // namespace
}  // namespace kelda_tool
