/*
 * Checks what ReadRequest makes of a JSON request: a false return, or a Request with the group and
 * extra item names and a Spell with its records. A member's kind decides its place: strings go to
 * a record's values, strings in arrays to its lists, and spell members whose names begin with
 * Episodes become episode records. The larger table prints the whole result as one line through
 * Dump and Joined, so a row also fails on anything read in excess.
 */
#include "protocol/request_reader.h"

#include <gtest/gtest.h>

namespace kelda {
namespace {

TEST(RequestReader, RejectsEveryMalformedRequest) {
  // Episodes2 with a number is refused because its name begins with Episodes, which demands an
  // array of objects. One null after a good episode is enough to refuse the request, and so is
  // anything but white space after the closing brace.
  const char* rejected[] = {
      "",
      "   ",
      "{",
      "{}",
      "[]",
      "\"APC\"",
      "{\"Spell\":{}}",
      "{\"Group\":\"APC\"}",
      "{\"Group\":1,\"Spell\":{}}",
      "{\"Group\":\"APC\",\"Spell\":[]}",
      "{\"Group\":\"APC\",\"Spell\":{\"Episodes\":{}}}",
      "{\"Group\":\"APC\",\"Spell\":{\"Episodes2\":1}}",
      "{\"Group\":\"APC\",\"Spell\":{\"Episodes\":[1]}}",
      "{\"Group\":\"APC\",\"Spell\":{\"Episodes\":[{}, null]}}",
      "{\"Group\":\"APC\",\"Spell\":{}} {}",
      "{\"Group\":\"APC\",\"Spell\":{}},",
  };
  for (const char* text : rejected) {
    // Fresh objects for each text, so nothing left by one rejected request can help the next one
    // through.
    Request request;
    Spell spell;
    EXPECT_FALSE(ReadRequest(text, request, spell)) << text;
  }
  Request request;
  Spell spell;
  EXPECT_FALSE(ReadRequest(nullptr, request, spell));
}

TEST(RequestReader, FillsRecordsByMemberKind) {
  // Code comes as a string and as an array, Age and Diagnosis come twice, and Trailing follows the
  // episodes to show that reading returns to the spell's own record.
  const char* text = R"({"Group":"APC","ExtraSpellItems":["Id",3,"DGVP"],"ExtraEpisodeItems":"x",
    "Spell":{"Id":"S1","Code":"a","Code":["b",1,"c"],"Nums":[1,2],"Flag":true,
      "Episodes":[{"Id":"E1","Age":"45","Age":"46","Diagnosis":["I21","J18"],"Diagnosis":["K40"],
                   "Weight":70,"Empty":[]}],
      "Episodes2":[{"Id":"E2"}],
      "Trailing":"t"}} )";
  Request request;
  Spell spell;
  ASSERT_TRUE(ReadRequest(text, request, spell));
  EXPECT_EQ(request.group, "APC");
  EXPECT_EQ(request.extraSpellItems, (FieldList{"Id", "DGVP"}));
  EXPECT_TRUE(request.extraEpisodeItems.empty());

  // Numbers and booleans leave nothing behind: Nums and Flag appear in neither map. A name may
  // stand in both maps, as Code does.
  EXPECT_EQ(spell.fields.AllValues(),
            (FieldRecord::ValueMap{{"Code", "a"}, {"Id", "S1"}, {"Trailing", "t"}}));
  EXPECT_EQ(spell.fields.AllLists(), (FieldRecord::ListMap{{"Code", {"b", "c"}}}));
  // Episodes and Episodes2 feed one sequence, in the order of the request.
  ASSERT_EQ(spell.episodes.size(), 2u);
  const FieldRecord& first = spell.episodes[0];
  // A repeated string replaces the earlier one, 45 by 46, while repeated arrays add up to one
  // list. An empty array makes no list at all.
  EXPECT_EQ(first.AllValues(), (FieldRecord::ValueMap{{"Age", "46"}, {"Id", "E1"}}));
  EXPECT_EQ(first.AllLists(), (FieldRecord::ListMap{{"Diagnosis", {"I21", "J18", "K40"}}}));
  EXPECT_EQ(spell.episodes[1].AllValues().at("Id"), "E2");
  EXPECT_EQ(spell.resultRecord, &spell.fields);
}

// A comma goes in only once there is text before it, so a list holding one empty string prints
// like an empty list.
std::string Joined(const FieldList& items) {
  std::string out;
  for (const FieldValue& item : items) (out += out.empty() ? "" : ",") += item;
  return out;
}

// Values come first as name=value, then lists as name=[items], so a name in both maps prints
// twice, as in "L=v;L=[A,F];".
std::string Dump(const FieldRecord& record) {
  std::string out;
  for (const auto& value : record.AllValues()) out.append(value.first + "=" + value.second + ";");
  for (const auto& list : record.AllLists()) {
    ((out += list.first) += "=[") += Joined(list.second) + "];";
  }
  return out;
}

// The whole of what was read, or "rejected".
std::string ReadAndDump(const std::string& text) {
  Request request;
  Spell spell;
  if (!ReadRequest(text.c_str(), request, spell)) return "rejected";
  std::string out = std::string(request.group) + " extra[" + Joined(request.extraSpellItems) + "|" +
                    Joined(request.extraEpisodeItems) + "] spell{" + Dump(spell.fields) + "}";
  for (const FieldRecord& episode : spell.episodes) out += " {" + Dump(episode) + "}";
  return out;
}

// Which member counts when names repeat, what is skipped, and how names with
// a NUL are matched: as a document of the request is read.
TEST(RequestReader, ReadsMembersAsTheDocumentIsRead) {
  const struct {
    const char* text;
    const char* read;
  } cases[] = {
      {R"({"Group":1,"Group":"APC","Spell":{}})", "rejected"},
      {R"({"Group":"APC","Group":1,"Spell":{}})", "APC extra[|] spell{}"},
      {R"({"Group":"APC","Spell":{"Id":"S1"},"Spell":{"Id":"S2","Episodes":1}})",
       "APC extra[|] spell{Id=S1;}"},
      {R"({"Group":"APC","Spell":3,"Spell":{"Id":"S1"}})", "rejected"},
      {R"({"X":{"Group":1,"Spell":2},"Group":"NAC","Y":[{"Spell":{}}],"Spell":{}})",
       "NAC extra[|] spell{}"},
      {R"({"Group\u0000":"APC","Spell":{}})", "rejected"},
      {R"({"Group":"APC","Spell":{},"ExtraSpellItems":"x","ExtraSpellItems":["Id"],)"
       R"("ExtraEpisodeItems":["A",["B"],{"C":"D"},"E"],"ExtraEpisodeItems":["F"]})",
       "APC extra[|A,E] spell{}"},
      {R"({"Group":"APC","Spell":{"L":["A",["B",["C"]],{"D":["E"]},1,"F"],"M":[[]],"N":[""],)"
       R"("O":{"P":"Q"},"L":"v"}})",
       "APC extra[|] spell{L=v;L=[A,F];N=[];}"},
      {R"({"Group":"APC","Spell":{"Age\u0000x":"45","Episodes\u0000x":[{"Id":"E1"}],)"
       R"("Epi\u0000sodes":[{}],"Episode":[{}]}})",
       "APC extra[|] spell{Age=45;} {Id=E1;}"},
      {R"({"Group":"APC","Spell":{"Episodes":[{"Episodes":["x"],"Id":{"a":"b"},"Deep":[[{"Id":"z"}]]}]}})",
       "APC extra[|] spell{} {Episodes=[x];}"},
      {R"({"Group":"APC","Spell":{"Episodes":[{"Id":"E1"},[]]}})", "rejected"},
      {R"({"Group":"APC","Spell":{"EpisodesA":[],"EpisodesB":[{"Id":"E1"}],"Episodes":"x"}})",
       "rejected"},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(ReadAndDump(row.text), row.read) << row.text;
  }
}

TEST(RequestReader, TakesStringsUpToAnEscapedNul) {
  Request request;
  Spell spell;
  ASSERT_TRUE(ReadRequest(R"({"Group":"AP\u0000C","Spell":{"Id":"ab\u0000cd"}})", request, spell));
  EXPECT_EQ(request.group, "AP");
  EXPECT_EQ(spell.fields.AllValues().at("Id"), "ab");

  // An escaped backslash and "u0000" are text, kept whole beside real NULs.
  Request whole;
  Spell wholeSpell;
  ASSERT_TRUE(ReadRequest(R"({"Group":"A\\u0000PC","Spell":{"Id":"x\\u0000y","N\u0000":"z",)"
                          R"("Episodes":[{"Diagnosis":["a\\u0000b","c\u0000d"]}]}})",
                          whole, wholeSpell));
  // In the JSON text two backslashes stand for one, so the expected group is nine characters: A, a
  // backslash, u0000 and PC.
  EXPECT_EQ(whole.group, "A\\u0000PC");
  EXPECT_EQ(wholeSpell.fields.AllValues(),
            (FieldRecord::ValueMap{{"Id", "x\\u0000y"}, {"N", "z"}}));
  EXPECT_EQ(*wholeSpell.episodes.at(0).FindList("Diagnosis"), (FieldList{"a\\u0000b", "c"}));
}

TEST(RequestReader, ParsesDeepNestingWithoutRecursion) {
  // A reader calling itself for each level would need 200,000 nested calls here and could exhaust
  // the stack.
  const size_t depth = 200000;
  std::string text = R"({"Group":"APC","Spell":{"Deep":)";
  text.append(depth, '[');
  text.append(depth, ']');
  text += "}}";
  Request request;
  Spell spell;
  EXPECT_TRUE(ReadRequest(text.c_str(), request, spell));
}

}  // namespace
}  // namespace kelda
