/*
 * Checks what is picked out of a request's text: RequestGroup gives the top-level Group,
 * ReadRequestFacts gives that and the Spell's own Id. A member that is absent or no string gives
 * empty text.
 */
#include "group_request_mode.h"

#include <string>

#include <gtest/gtest.h>

namespace kelda_tool {
namespace {

TEST(RequestGroup, ReadsTheTopLevelGroupOnly) {
  struct Case {
    const char* request;
    const char* group;
  };
  // Depth decides, not order: the nested "APC" is passed over though it comes before the top-level
  // "NAC". Letter case is kept as written.
  const Case cases[] = {
      {R"({"Group":"APC","Spell":{"Id":"S1"}})", "APC"},
      {R"({"Spell":{"Group":"APC","Episodes":[{"Group":"x"}]},"Group":"NAC"})", "NAC"},
      {R"({"Group":"nac"})", "nac"},
      {R"({"Group":1,"Spell":{}})", ""},
      {R"({"Group":["APC"]})", ""},
      {R"({"Spell":{}})", ""},
      {R"([{"Group":"APC"}])", ""},
      {R"({"Group":"APC")", "APC"},  // cut after the member: it was read
      {"not json", ""},
      {"", ""},
  };
  for (const Case& row : cases) EXPECT_EQ(RequestGroup(row.request), row.group) << row.request;
}

TEST(ReadRequestFacts, ReadsTheSpellsIdNotAnEpisodes) {
  struct Case {
    const char* request;
    const char* spellId;
  };
  // Ids of episodes and of Other are passed over wherever they stand, and an Id of 7 reads as
  // empty while the group is still found.
  const Case cases[] = {
      {R"({"Group":"APC","Spell":{"Id":"S1","Episodes":[{"Id":"E1"}]}})", "S1"},
      {R"({"Spell":{"Episodes":[{"Id":"E1"}],"Id":"S2"},"Group":"APC"})", "S2"},
      {R"({"Group":"APC","Spell":{"Episodes":[{"Id":"E1"}]}})", ""},
      {R"({"Group":"APC","Other":{"Id":"X"},"Spell":{"Id":7}})", ""},
  };
  for (const Case& row : cases) {
    const RequestFacts facts = ReadRequestFacts(row.request, true);
    EXPECT_EQ(facts.spellId, row.spellId) << row.request;
    EXPECT_EQ(facts.group, "APC") << row.request;
  }
}

}  // namespace
}  // namespace kelda_tool
