/*
 * Checks how an episode's DGVP is derived from its procedures by their rank in "ProcHier". Prepare
 * must succeed before DeriveDgvp does anything, and Reset returns it to refusing. Once prepared,
 * DeriveDgvp returns true even when no procedure wins, so the tests read the field to see the
 * outcome.
 */
#include "modes/procedure_hierarchy.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kelda {
namespace {

TEST(ProcedureHierarchy, PrepareNeedsTheProcHierList) {
  ReferenceData data;
  ProcedureHierarchy hierarchy;
  EXPECT_FALSE(hierarchy.Prepare(data));
  data.codeLists["ProcHier"] = {};
  EXPECT_TRUE(hierarchy.Prepare(data));
}

TEST(ProcedureHierarchy, DgvpIsTheFirstProcedureOfHighestRank) {
  ReferenceData data;
  // Only ranks above -1 can win, and the first of equal ranks stays: A, B, C gives B, while C, A,
  // B gives C. With no winner a supplied DGVP is kept.
  data.codeLists["ProcHier"] = {{"A", 10}, {"B", 20}, {"C", 20}, {"M", -1}, {"N", -5}, {"Z", 0}};
  ProcedureHierarchy hierarchy;
  ASSERT_TRUE(hierarchy.Prepare(data));
  struct Case {
    std::vector<std::string> procedures;
    const char* suppliedDgvp;  // null: none in the request
    const char* dgvp;
  };
  const Case cases[] = {
      {{"A", "B", "C"}, nullptr, "B"},
      {{"C", "A", "B"}, nullptr, "C"},
      {{"Z"}, nullptr, "Z"},
      {{"M", "N"}, nullptr, ""},
      {{"unranked", "b"}, "OLD", "OLD"},
      {{"M", "A"}, "OLD", "A"},
      {{}, nullptr, ""},
  };
  for (const Case& c : cases) {
    FieldRecord episode;
    episode.SetList("Procedure", c.procedures);
    if (c.suppliedDgvp != nullptr) episode.SetValue("DGVP", c.suppliedDgvp);
    EXPECT_TRUE(hierarchy.DeriveDgvp(episode));
    // Stops the test here if the field is absent, since the next line dereferences it.
    ASSERT_NE(episode.FindValue("DGVP"), nullptr);
    EXPECT_EQ(*episode.FindValue("DGVP"), c.dgvp) << ::testing::PrintToString(c.procedures);
  }
}

// Unlike the dominance choosers, this creates what it reads: a bare episode ends up with an empty
// procedure list and an empty DGVP.
TEST(ProcedureHierarchy, TakesProcedureAndDgvp) {
  ReferenceData data;
  data.codeLists["ProcHier"] = {{"A", 1}};
  ProcedureHierarchy hierarchy;
  ASSERT_TRUE(hierarchy.Prepare(data));
  FieldRecord episode;
  EXPECT_TRUE(hierarchy.DeriveDgvp(episode));
  EXPECT_NE(episode.FindList("Procedure"), nullptr);
  EXPECT_EQ(episode.AllValues().at("DGVP"), "");
}

TEST(ProcedureHierarchy, DoesNothingUnprepared) {
  ReferenceData data;
  data.codeLists["ProcHier"] = {{"A", 1}};
  ProcedureHierarchy hierarchy;
  FieldRecord episode;
  episode.SetList("Procedure", {"A"});
  EXPECT_FALSE(hierarchy.DeriveDgvp(episode));

  ASSERT_TRUE(hierarchy.Prepare(data));
  hierarchy.Reset();
  EXPECT_FALSE(hierarchy.DeriveDgvp(episode));
  EXPECT_EQ(episode.FindValue("DGVP"), nullptr);

  // A Prepare that fails must not make the hierarchy usable.
  data.codeLists.erase("ProcHier");
  EXPECT_FALSE(hierarchy.Prepare(data));
  EXPECT_FALSE(hierarchy.DeriveDgvp(episode));
}

}  // namespace
}  // namespace kelda
