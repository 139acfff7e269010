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

}  // namespace
}  // namespace kelda_tool
