/*
 * Checks, on whole texts, that WithExtraEpisodeItems adds missing names to a request's top-level
 * ExtraEpisodeItems.
 */
#include "group_request_extras.h"

#include <string>

#include <gtest/gtest.h>

namespace kelda_tool {
namespace {

TEST(WithExtraEpisodeItems, AddsTheNamesOnceAndLeavesOtherTextAlone) {
  struct Case {
    const char* request;
    const char* result;
  };
  // With DGVP and Procedure to add, a list that has DGVP gains Procedure alone, at its end. A
  // member that is no array, a top-level array and text that is not JSON come back unchanged.
  const Case cases[] = {
      {R"({"Group":"APC","Spell":{"Id":"S1"}})",
       R"({"Group":"APC","Spell":{"Id":"S1"},"ExtraEpisodeItems":["DGVP","Procedure"]})"},
      {R"({"Group":"APC","ExtraEpisodeItems":["DGVP","Age"]})",
       R"({"Group":"APC","ExtraEpisodeItems":["DGVP","Age","Procedure"]})"},
      {R"({"ExtraEpisodeItems":"DGVP"})", R"({"ExtraEpisodeItems":"DGVP"})"},
      {"not json", "not json"},
      {R"([1,2])", R"([1,2])"},
  };
  for (const Case& row : cases) {
    EXPECT_EQ(WithExtraEpisodeItems(row.request, {"DGVP", "Procedure"}), row.result) << row.request;
  }
}

}  // namespace
}  // namespace kelda_tool
