/*
 * Tests the two conditions that walk a list and gather ranks until a threshold is reached. One
 * collects the ranks of a group in any order, the other needs them in sequence, starting from the
 * episode's DGVP code. In both, related codes and empty values let the walk go on, while an
 * unrelated value breaks what was gathered. Small helpers build the episodes and conditions, and
 * ExpectConditionCases evaluates the rows.
 */
#include <gtest/gtest.h>

#include "rules/lookup_test_support.h"

namespace kelda::testing {
namespace {

using CT = ConditionType;
using E = EpisodeBuilder;

// Related codes: A1 A2 (Approach), S1 S2 S3 (Site).
// "Nest": M:1 N:1 A1:2 S1:3 S2:4 X:9.  "Chain": D:1 S2:2 S3:3 A1:4.

E Diagnoses(const std::vector<std::string>& values) { return E().List("Diagnosis", values); }

ConditionList Nested(int16_t threshold, const char* list = "Nest", int32_t first = 1,
                     int32_t last = 100) {
  return {Cond(CT::NestedDataItemInList, "Diagnosis", list, first, last, threshold)};
}

// What counts is the number of different ranks not above the threshold, gathered since the last
// unrelated value. {M, S1, A1} gives 1, 3 and 2, three ranks for threshold 3. With S2 in place of
// S1, rank 4 is ignored and only two remain. Ranks 0 and -1 count like the others.
TEST(NestedConditions, NestedDataItemInListCountsRanksOfOneGroup) {
  // The threshold is tested at a visited position, so 0 or less holds at the first one, even for
  // the unlisted Q. An empty window, or one beyond the end, visits nothing and is false. The cut
  // window 1 to 2 sees only ranks 1 and 3, which is two of the three needed.
  ExpectConditionCases({
      {"leader and related codes in any order",
       Diagnoses({"M", "S1", "A1"}),
       Nested(3),
       true,
       {},
       {}},
      {"unrelated value ends the group",
       Diagnoses({"M", "X", "S1", "A1"}),
       Nested(3),
       false,
       {},
       {}},
      {"unrelated leader starts a new group",
       Diagnoses({"M", "N", "S1", "A1"}),
       Nested(3),
       true,
       {},
       {}},
      {"rank above threshold ignored", Diagnoses({"M", "S2", "A1"}), Nested(3), false, {}, {}},
      {"repeated rank counts once", Diagnoses({"M", "A1", "A1"}), Nested(3), false, {}, {}},
      {"related code not in list changes nothing",
       Diagnoses({"M", "A2", "S1", "A1"}),
       Nested(3),
       true,
       {},
       {}},
      {"empty value keeps the group", Diagnoses({"M", "", "S1", "A1"}), Nested(3), true, {}, {}},
      {"related codes before a leader do not count",
       Diagnoses({"S1", "A1", "M"}),
       Nested(3),
       false,
       {},
       {}},
      {"ranks 0 and -1 count", Diagnoses({"M", "A1", "S1"}), Nested(3, "NestLow"), true, {}, {}},
      {"threshold 1 holds at the leader", Diagnoses({"Q", "M"}), Nested(1), true, {}, {}},
      {"threshold 0 holds at the first position", Diagnoses({"Q"}), Nested(0), true, {}, {}},
      {"negative threshold holds at the first position",
       Diagnoses({"Q"}),
       Nested(-1),
       true,
       {},
       {}},
      {"threshold 0, empty window", Diagnoses({"Q"}), Nested(0, "Nest", 2, 1), false, {}, {}},
      {"threshold 0, window beyond the end",
       Diagnoses({"Q"}),
       Nested(0, "Nest", 2, 9),
       false,
       {},
       {}},
      {"window cuts the group",
       Diagnoses({"M", "S1", "A1"}),
       Nested(3, "Nest", 1, 2),
       false,
       {},
       {}},
      {"list field absent", E(), Nested(0), false, {}, {}},
      {"no field-type check",
       E().List("Foo", {"M"}),
       {Cond(CT::NestedDataItemInList, "Foo", "Nest", 1, 9, 1)},
       true,
       {},
       {}},
      {"null list", Diagnoses({"Q"}), Nested(0, nullptr), false, {}, {}},
  });
}

// The default D has rank 1 in the list "Chain", which is what lets a chain begin.
E Chain(const std::vector<std::string>& procedures, const char* dgvp = "D") {
  return E().Value("DGVP", dgvp).List("Procedure", procedures);
}

// The window comes before the list here, the reverse of Nested, so a row with a null list must
// spell out the window as well.
ConditionList Dgvp(int16_t threshold, int32_t first = 1, int32_t last = 100,
                   const char* list = "Chain") {
  return {Cond(CT::NestedDGVPInList, "Procedure", list, first, last, threshold)};
}

const char kNoDgvp[] = "Procedure: Episode does not contain field DGVP Procedure";

// Each rank must follow the one before. D, S2, S3 climbs 1, 2, 3, but in D, S3, S2 the 3 comes too
// early and the chain does not reach 3. A second D loses the progress made, unless the threshold
// was already met: D, S2, D holds for 2.
TEST(NestedConditions, NestedDGVPInListFollowsRanksInOrder) {
  // S2 as the DGVP code has rank 2, so it cannot start a chain even for threshold 1. A missing
  // DGVP or Procedure is an error before the walk, so threshold 0 does not rescue it; a null list
  // is false earlier still, without an error.
  ExpectConditionCases({
      {"ranks in order", Chain({"D", "S2", "S3"}), Dgvp(3), true, {}, {}},
      {"ranks out of order", Chain({"D", "S3", "S2"}), Dgvp(3), false, {}, {}},
      {"second DGVP below threshold", Chain({"D", "S2", "D", "S3"}), Dgvp(3), false, {}, {}},
      {"second DGVP after the chain held", Chain({"D", "S2", "D"}), Dgvp(2), true, {}, {}},
      {"related code passed over", Chain({"D", "A2", "S2", "S3"}), Dgvp(3), true, {}, {}},
      {"empty value passed over", Chain({"D", "", "S2"}), Dgvp(2), true, {}, {}},
      {"unrelated value ends the chain", Chain({"D", "Q", "S2", "S3"}), Dgvp(3), false, {}, {}},
      {"threshold 1 holds at the DGVP code", Chain({"Q", "D"}), Dgvp(1), true, {}, {}},
      {"DGVP code without rank 1", Chain({"S2"}, "S2"), Dgvp(1), false, {}, {}},
      {"threshold 0 holds at the first position", Chain({"Q"}), Dgvp(0), true, {}, {}},
      {"threshold 0, empty window", Chain({"Q"}), Dgvp(0, 2, 1), false, {}, {}},
      {"window beyond the end", Chain({"D"}), Dgvp(0, 2, 9), false, {}, {}},
      {"missing DGVP: error", E().List("Procedure", {"D"}), Dgvp(0), false, {kNoDgvp}, {}},
      {"missing Procedure: error",
       E().Value("DGVP", "D").List("Diagnosis", {"D"}),
       Dgvp(0),
       false,
       {kNoDgvp},
       {}},
      {"null list: no error", E(), Dgvp(0, 1, 9, nullptr), false, {}, {}},
  });
}

}  // namespace
}  // namespace kelda::testing
