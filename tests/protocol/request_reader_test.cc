#include "protocol/request_reader.h"

#include <gtest/gtest.h>

namespace kelda {
namespace {

TEST(RequestReader, RejectsEveryMalformedRequest) {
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
    Request request;
    Spell spell;
    EXPECT_FALSE(ReadRequest(text, request, spell)) << text;
  }
  Request request;
  Spell spell;
  EXPECT_FALSE(ReadRequest(nullptr, request, spell));
}

TEST(RequestReader, FillsRecordsByMemberKind) {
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
  EXPECT_EQ(request.extraSpellItems, (std::vector<std::string>{"Id", "DGVP"}));
  EXPECT_TRUE(request.extraEpisodeItems.empty());

  EXPECT_EQ(spell.fields.AllValues(),
            (FieldRecord::ValueMap{{"Code", "a"}, {"Id", "S1"}, {"Trailing", "t"}}));
  EXPECT_EQ(spell.fields.AllLists(), (FieldRecord::ListMap{{"Code", {"b", "c"}}}));
  ASSERT_EQ(spell.episodes.size(), 2u);
  const FieldRecord& first = spell.episodes[0];
  EXPECT_EQ(first.AllValues(), (FieldRecord::ValueMap{{"Age", "46"}, {"Id", "E1"}}));
  EXPECT_EQ(first.AllLists(), (FieldRecord::ListMap{{"Diagnosis", {"I21", "J18", "K40"}}}));
  EXPECT_EQ(spell.episodes[1].AllValues().at("Id"), "E2");
  EXPECT_EQ(spell.resultRecord, &spell.fields);
}

TEST(RequestReader, TakesStringsUpToAnEscapedNul) {
  Request request;
  Spell spell;
  ASSERT_TRUE(ReadRequest(R"({"Group":"AP\u0000C","Spell":{"Id":"ab\u0000cd"}})", request, spell));
  EXPECT_EQ(request.group, "AP");
  EXPECT_EQ(spell.fields.AllValues().at("Id"), "ab");
}

TEST(RequestReader, ParsesDeepNestingWithoutRecursion) {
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
