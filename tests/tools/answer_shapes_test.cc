// The stand-in plug-in answers in the layouts of the real one. This file is
// built twice: against the stand-in (stand_in_plugin.cc) and against the
// real plug-in prepared with the sample data, and each row's answer must
// have the row's shape in both (support/response_shape.h: members in order
// with their kinds, values left out). The requests are chosen so that the
// stand-in's made-up rules and the sample data agree on what is found: an
// episode with procedures gets service lines from both, one without gets
// none, and "Age" blank is the validation error both raise.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kelda/kelda_2223.h"
#include "support/plugin_answers.h"
#include "support/response_shape.h"
#include "support/sample_data.h"

namespace {

// `members` goes in last, straight before the closing brace, so it must hold at least one member
// and no trailing comma. The tests pass "Id" and "Age" this way, to leave the Id out or the Age
// blank.
std::string ApcEpisode(const std::string& members) {
  return R"({"SpellId":"S1","PROCODET":"RXX01","SEX":"1","CLASSPAT":"1","ADMIMETH":"11",)"
         R"("MAINSPEF":"100","TRETSPEF":"100","Diagnosis":["I219","I10X"],"Procedure":["K401"],)" +
         members + "}";
}

// The NAC counterpart, with ATTENDED and REFSOURC in place of CLASSPAT and ADMIMETH; `members`
// follows the same rule as in ApcEpisode.
std::string NacEpisode(const std::string& members) {
  return R"({"SpellId":"S1","PROCODET":"RXX01","SEX":"2","ATTENDED":"5","REFSOURC":"03",)"
         R"("MAINSPEF":"320","TRETSPEF":"320","Diagnosis":["I480"],"Procedure":["K401"],)" +
         members + "}";
}

// Here `members` stands before "Episodes", so unlike an episode's members it must end in a comma
// when it is not empty. An empty one gives a spell without an Id. `episodes` is one or more
// episode objects joined by commas.
std::string Spell(const std::string& group, const std::string& members,
                  const std::string& episodes) {
  return R"({"Group":")" + group + R"(","Spell":{)" + members + R"("Episodes":[)" + episodes +
         "]}}";
}

struct ShapeCase {
  const char* name;
  std::string request;
  std::string shape;
  std::string exact = "";  // when set, the whole answer
};

// ServiceLine:[s] covers one or more service lines, since a run of equal shapes is written once.
// The two plug-ins may therefore find different numbers of them and still agree.
const char kGroupedApcEpisode[] =
    "{Id:s,Success:true,DominantNpoc:s,DominantServiceLine:s,ServiceLine:[s]}";
// A NAC episode is answered without the ServiceLine list that an APC episode carries, even an
// empty one.
const char kGroupedNacEpisode[] = "{Id:s,Success:true,DominantNpoc:s,DominantServiceLine:s}";
// The whole error object of an episode. It has no "Section", which the errors reported for a whole
// request do have.
const char kAgeIsBlank[] = R"({"Field":"Age","Message":"is blank","Value":"","Index":""})";
const char kErrors[] = "Errors:[{Field:s,Message:s,Value:s,Index:s}]";

// Pairs requests with expected layouts, for APC, for NAC and for a method that is neither. Rows
// with an `exact` text are those whose answers hold no code looked up in the data, so both builds
// must give the same bytes.
std::vector<ShapeCase> Cases() {
  const std::string apc = ApcEpisode(R"("Id":"E1","Age":"45")");
  const std::string nac = NacEpisode(R"("Id":"E1","Age":"52")");
  // The two methods differ where an episode fails. An APC spell with one failed and one grouped
  // episode still succeeds, while a NAC spell follows its first episode: when that fails, the
  // spell fails, and later episodes come back with just their Id and Success:false either way.
  // With no episodes, APC succeeds with a blank service line and NAC reports an error. Ids are
  // echoed when given, so a request without one loses the member instead of getting an empty
  // string.
  return {
      {"APC, grouped", kelda_test::ExampleSpellRequest("S0001"),
       std::string("{Success:true,Id:s,DominantNpoc:s,DominantServiceLine:s,Episodes:[") +
           kGroupedApcEpisode + "]}"},
      {"APC, nothing matched", kelda_test::ExampleSpellRequest("S0003"),
       "{Success:true,Id:s,DominantServiceLine:s,"
       "Episodes:[{Id:s,Success:true,DominantServiceLine:s,ServiceLine:[]}]}"},
      {"APC, an episode failing validation beside a grouped one",
       Spell("APC", R"("Id":"S1",)", ApcEpisode(R"("Id":"E1","Age":"")") + "," + apc),
       std::string("{Success:true,Id:s,DominantNpoc:s,DominantServiceLine:s,Episodes:[") +
           "{Id:s,Success:false," + kErrors + ",ServiceLine:[]}," + kGroupedApcEpisode + "]}"},
      {"APC, no episodes", R"({"Group":"APC","Spell":{"Id":"S1"}})",
       "{Success:true,Id:s,DominantServiceLine:s,Episodes:[]}",
       R"({"Success":true,"Id":"S1","DominantServiceLine":"","Episodes":[]})"},
      {"APC, neither spell nor episode has an Id", Spell("APC", "", ApcEpisode(R"("Age":"45")")),
       "{Success:true,Id:s,DominantNpoc:s,DominantServiceLine:s,"
       "Episodes:[{Success:true,DominantNpoc:s,DominantServiceLine:s,ServiceLine:[s]}]}"},
      {"NAC, grouped", kelda_test::ExampleSpellRequest("S0004"),
       std::string("{Success:true,Id:s,Episodes:[") + kGroupedNacEpisode + "]}"},
      {"NAC, nothing matched", kelda_test::ExampleSpellRequest("S0005"),
       "{Success:true,Id:s,Episodes:[{Id:s,Success:true,DominantServiceLine:s}]}"},
      {"NAC, the first episode failing validation",
       Spell("NAC", R"("Id":"S1",)", NacEpisode(R"("Id":"E1","Age":"")") + "," + nac),
       std::string("{Success:false,Id:s,Episodes:[{Id:s,Success:false,") + kErrors +
           "},{Id:s,Success:false}]}"},
      {"NAC, later episodes left as they came", Spell("NAC", R"("Id":"S1",)", nac + "," + nac),
       std::string("{Success:true,Id:s,Episodes:[") + kGroupedNacEpisode +
           ",{Id:s,Success:false}]}"},
      {"NAC, no spell Id", Spell("NAC", "", nac),
       std::string("{Success:true,Episodes:[") + kGroupedNacEpisode + "]}"},
      {"NAC, no episodes", R"({"Group":"NAC","Spell":{"Id":"S1"}})",
       "{Success:false,Errors:[{Field:s,Message:s,Value:s,Index:s,Section:s}],Episodes:[]}",
       R"({"Success":false,"Errors":[{"Field":"PLUGIN","Message":"Internal grouping processor )"
       R"(error","Value":"","Index":"","Section":"episode"}],"Episodes":[]})"},
      {"an unknown grouping method", Spell("apc", R"("Id":"S1",)", apc + R"(,{"Age":"45"})"),
       "{Success:false,Errors:[{Field:s,Message:s,Value:s,Index:s,Section:s}],"
       "Episodes:[{Id:s,Success:false},{Success:false}]}",
       R"({"Success":false,"Errors":[{"Field":"PLUGIN","Message":"Unknown grouping method, )"
       R"(please use APC/NAC","Value":"","Index":"","Section":"episode"}],)"
       R"("Episodes":[{"Id":"E1","Success":false},{"Success":false}]})"},
  };
}

// The stand-in's folder, or the sample data for the real plug-in.
std::string DataFolder() {
#ifdef KELDA_STAND_IN_DATA_DIR
  // The macro is what tells the two builds apart; the tests themselves are the same in both.
  return KELDA_STAND_IN_DATA_DIR;
#else
  return kelda_test::SampleDataFolder();
#endif
}

class AnswerShapes : public ::testing::Test {
 protected:
  // Prepares the plug-in once for the whole suite. Unlike SamplePreparedTest, it does so even when
  // the folder is "", so these tests do not run on a plug-in left unprepared on purpose.
  static void SetUpTestSuite() { ASSERT_TRUE(CS_Prepare(DataFolder().c_str())) << DataFolder(); }
};

TEST_F(AnswerShapes, EachRequestIsAnsweredInTheRealLayout) {
  for (const ShapeCase& row : Cases()) {
    // Adds the row's name to a failure, including one raised inside ProcessFully, which knows just
    // the request.
    SCOPED_TRACE(row.name);
    const std::string answer = kelda_test::ProcessFully(row.request);
    EXPECT_EQ(kelda_test::ResponseShape(answer), row.shape) << answer;
    // The shape is compared first and does not stop the row, so a wrong answer can show both
    // differences.
    if (!row.exact.empty()) {
      EXPECT_EQ(answer, row.exact);
    }
  }
}

TEST_F(AnswerShapes, TheValidationErrorIsWrittenAlike) {
  for (const char* group : {"APC", "NAC"}) {
    // `group` is a plain character pointer, and comparing it with == directly would compare
    // addresses instead of text.
    const std::string episode = std::string(group) == "APC" ? ApcEpisode(R"("Id":"E1","Age":"")")
                                                            : NacEpisode(R"("Id":"E1","Age":"")");
    const std::string answer = kelda_test::ProcessFully(Spell(group, R"("Id":"S1",)", episode));
    // The brackets around the error make it the sole entry: a second error before or after it
    // would break the match.
    EXPECT_NE(answer.find(std::string(R"("Errors":[)") + kAgeIsBlank + "]"), std::string::npos)
        << answer;
  }
}

TEST_F(AnswerShapes, WhatIsNoGroupingRequestIsAnsweredWithAnEmptyObject) {
  // Each request fails at a different point: the text is not JSON, the root is an array, Group is
  // missing or a number, Spell is missing or an array, Episodes is an object, or an episode is a
  // number. A Spell without Episodes, or a Group with an unknown name, is not among them; those
  // get a full answer in Cases.
  for (const char* request :
       {"not json", "[]", R"({"Spell":{}})", R"({"Group":1,"Spell":{}})", R"({"Group":"APC"})",
        R"({"Group":"APC","Spell":[]})", R"({"Group":"APC","Spell":{"Episodes":{}}})",
        R"({"Group":"NAC","Spell":{"Episodes":[1]}})"}) {
    EXPECT_EQ(kelda_test::ProcessFully(request), "{}") << request;
  }
}

}  // namespace
