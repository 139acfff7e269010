/*
 * Checks the conditions that look an episode's values up in a code list: plain membership,
 * membership of the DGVP value, sums of ranks, and membership with a second try on an older field.
 * The tests are tables: a row pairs an episode and a condition with the expected result, errors
 * and created fields, and ExpectConditionCases evaluates it on a copy of the episode. Expected
 * numbers depend on the ranks in the shared test data, where "Codes" gives X 1, Y 2 and Z -1. The
 * last column is empty in every row, so the rows also assert that evaluation adds no field.
 */
#include <gtest/gtest.h>

#include "rules/lookup_test_support.h"

namespace kelda::testing {
namespace {

using CT = ConditionType;
using E = EpisodeBuilder;

// Expected errors have the form that ErrorTexts builds, "field: text". The first "SEX: " is
// therefore the error's field and the rest its message, and both must match to the letter.
const char kNoSex[] = "SEX: Episode does not contain field: SEX";
// The field part is the condition's data item, although the value that is missing is DGVP.
const char kNoDgvp[] = "Procedure: Episode does not contain field DGVP Procedure";

// The data item's name decides how it is read. SEX is a single value, so a list called SEX does
// not satisfy it and the missing value is an error. Diagnosis and Procedure are lists, and a
// missing list is just false. Foo has neither type and is false even with both kinds present.
TEST(ListConditions, DataItemInListReadsTheFieldOfItsType) {
  // The null list row uses an episode without SEX and still expects no error, which pins the
  // order: the list is tested before the field is looked for. The empty value row finds "" in
  // "Empty", so an empty value must not be treated as a missing one.
  ExpectConditionCases({
      {"single value in list",
       E().Value("SEX", "X"),
       {Cond(CT::DataItemInList, "SEX", "Codes")},
       true,
       {},
       {}},
      {"single value not in list",
       E().Value("SEX", "Q"),
       {Cond(CT::DataItemInList, "SEX", "Codes")},
       false,
       {},
       {}},
      {"empty single value is looked up",
       E().Value("SEX", ""),
       {Cond(CT::DataItemInList, "SEX", "Empty")},
       true,
       {},
       {}},
      {"missing single value: error",
       E().List("SEX", {"X"}),
       {Cond(CT::DataItemInList, "SEX", "Codes")},
       false,
       {kNoSex},
       {}},
      {"missing list field: no error",
       E().Value("Procedure", "X"),
       {Cond(CT::DataItemInList, "Procedure", "Codes")},
       false,
       {},
       {}},
      {"untyped name even when present",
       E().Value("Foo", "X").List("Foo", {"X"}),
       {Cond(CT::DataItemInList, "Foo", "Codes")},
       false,
       {},
       {}},
      {"list value in window",
       E().List("Diagnosis", {"Q", "X"}),
       {Cond(CT::DataItemInList, "Diagnosis", "Codes")},
       true,
       {},
       {}},
      {"null list: false before the field is read",
       E(),
       {Cond(CT::DataItemInList, "SEX", nullptr)},
       false,
       {},
       {}},
  });
}

// Window positions count from 1 and include both ends. In {Q, X, R} the X is at position 2, so
// windows 3 to 3 and 1 to 1 miss it, while 2 to 1000 is cut to 2 to 3 and finds it. A first
// position below 1 acts as 1.
TEST(ListConditions, WindowIsClippedToTheList) {
  // Rows can share this builder because its conversion to FieldRecord returns a copy.
  const E diagnoses = E().List("Diagnosis", {"Q", "X", "R"});
  auto in = [](int32_t first, int32_t last) {
    return ConditionList{Cond(CT::DataItemInList, "Diagnosis", "Codes", first, last)};
  };
  // The crossed row holds X in all three positions, so swapping the bounds 3 and 2, or reading
  // either end, would make it true.
  ExpectConditionCases({
      {"first 0 starts at 1", E().List("Diagnosis", {"X"}), in(0, 1), true, {}, {}},
      {"negative first starts at 1", E().List("Diagnosis", {"X"}), in(-5, 1), true, {}, {}},
      {"value before the window", diagnoses, in(3, 3), false, {}, {}},
      {"value after the window", diagnoses, in(1, 1), false, {}, {}},
      {"last beyond the end", diagnoses, in(2, 1000), true, {}, {}},
      {"crossed bounds", E().List("Diagnosis", {"X", "X", "X"}), in(3, 2), false, {}, {}},
      {"first beyond the end", diagnoses, in(4, 9), false, {}, {}},
  });
}

// The value looked up is DGVP; the data item serves to name the field in the error. The first two
// rows give DGVP and Procedure opposite values, so reading the wrong one flips the result.
TEST(ListConditions, DGVPInListReadsDgvpWhateverTheDataItem) {
  ExpectConditionCases({
      {"DGVP in list",
       E().Value("DGVP", "X").List("Procedure", {"Q"}),
       {Cond(CT::DGVPInList, "Procedure", "Codes")},
       true,
       {},
       {}},
      {"DGVP not in list",
       E().Value("DGVP", "Q").List("Procedure", {"X"}),
       {Cond(CT::DGVPInList, "Procedure", "Codes")},
       false,
       {},
       {}},
      {"DGVP missing: error names the data item",
       E().List("Procedure", {"X"}),
       {Cond(CT::DGVPInList, "Procedure", "Codes")},
       false,
       {kNoDgvp},
       {}},
      {"null list", E(), {Cond(CT::DGVPInList, "Procedure", nullptr)}, false, {}, {}},
  });
}

// 100 values: X (rank 1) and Y (rank 2) 33 times each, Z (rank -1) once, the
// rest unlisted: distinct sum 1 + 2 - 1 = 2, plain sum 33 + 66 - 1 = 98.
std::vector<std::string> LongList() {
  std::vector<std::string> values;
  // 99 is a multiple of 3, so X, Q and Y get exactly 33 places each.
  for (int i = 0; i < 99; ++i) values.push_back(i % 3 == 0 ? "X" : i % 3 == 1 ? "Q" : "Y");
  // Z takes position 100, the last one, so its -1 enters a sum only if the walk reaches the end of
  // the list. Without it the distinct sum would be 3 instead of 2.
  values.push_back("Z");
  return values;
}

// A sum holds when it is at least the threshold, and values outside the list add nothing. For {Y,
// Q, Y} the plain sum is 2 + 2 = 4 and meets 4; the distinct sum is 2, which fails 4 and meets 2.
TEST(ListConditions, SumsCompareWithThreshold) {
  auto sum = [](int32_t first, int32_t last, int16_t threshold) {
    return ConditionList{Cond(CT::SumListValues, "Diagnosis", "Codes", first, last, threshold)};
  };
  // Differs from the helper above only in the condition type, so two rows with equal arguments
  // isolate the effect of repeated codes.
  auto distinct = [](int32_t first, int32_t last, int16_t threshold) {
    return ConditionList{Cond(CT::SumDistinctValues, "Diagnosis", "Codes", first, last, threshold)};
  };
  const E twice = E().List("Diagnosis", {"Y", "Q", "Y"});
  // A list without any listed code sums to 0 and meets threshold 0. An absent field is false at
  // the same threshold, so the two cases must stay distinct.
  const E none = E().List("Diagnosis", {"Q"});
  // Negative ranks really subtract: {Y, Z} gives 2 - 1 = 1, below 2. The empty window 3 to 2 sums
  // to 0, which meets 0 but not 1. Foo is accepted here, unlike in DataItemInList, because the
  // sums do not look at the field's type. Thresholds 2 and 3 on the long list enclose its distinct
  // sum from both sides.
  ExpectConditionCases({
      {"repeated code counts twice", twice, sum(1, 9, 4), true, {}, {}},
      {"repeated code counts once when distinct", twice, distinct(1, 9, 4), false, {}, {}},
      {"distinct sum reaches threshold", twice, distinct(1, 9, 2), true, {}, {}},
      {"threshold 0 with no code in list", none, sum(1, 9, 0), true, {}, {}},
      {"threshold 0 with no code in list, distinct", none, distinct(1, 9, 0), true, {}, {}},
      {"threshold 0 without the field", E(), sum(1, 9, 0), false, {}, {}},
      {"threshold 0 without the field, distinct", E(), distinct(1, 9, 0), false, {}, {}},
      {"rank -1 lowers the sum", E().List("Diagnosis", {"Y", "Z"}), sum(1, 9, 2), false, {}, {}},
      {"negative threshold with negative sum",
       E().List("Diagnosis", {"Z"}),
       sum(1, 9, -1),
       true,
       {},
       {}},
      {"empty window sums 0", twice, sum(3, 2, 0), true, {}, {}},
      {"empty window below threshold 1", twice, distinct(3, 2, 1), false, {}, {}},
      {"window limits the sum", twice, sum(1, 2, 4), false, {}, {}},
      {"no field-type check",
       E().List("Foo", {"Y"}),
       {Cond(CT::SumListValues, "Foo", "Codes", 1, 9, 2)},
       true,
       {},
       {}},
      {"long window counts each code once",
       E().List("Diagnosis", LongList()),
       {Cond(CT::SumDistinctValues, "Diagnosis", "Codes", 1, 200, 2)},
       true,
       {},
       {}},
      {"long window below threshold",
       E().List("Diagnosis", LongList()),
       {Cond(CT::SumDistinctValues, "Diagnosis", "Codes", 1, 200, 3)},
       false,
       {},
       {}},
      {"long window, every occurrence",
       E().List("Diagnosis", LongList()),
       {Cond(CT::SumListValues, "Diagnosis", "Codes", 1, 200, 98)},
       true,
       {},
       {}},
  });
}

// When the named list has no match or is absent, the field called item + "Old" is searched in the
// same way. This applies to list fields only: for SEX the presence of SEXOld does not help, and
// the missing value is still an error.
TEST(ListConditions, AllDataItemInListFallsBackToOldField) {
  // The default window covers every list in the table. The row that passes 1 to 1 leaves the X at
  // position 2 of ProcedureOld outside, so the window must apply to the old field too.
  auto all = [](const char* item, int32_t first = 1, int32_t last = 9) {
    return ConditionList{Cond(CT::AllDataItemInList, item, "Codes", first, last)};
  };
  // ProcedureA, ProcedureOldX and ProcedureOl all hold X, so comparing only a prefix of the name,
  // or a shortened one, would wrongly give true.
  ExpectConditionCases({
      {"field matches", E().List("Procedure", {"X"}), all("Procedure"), true, {}, {}},
      {"old field matches when field does not",
       E().List("Procedure", {"Q"}).List("ProcedureOld", {"X"}),
       all("Procedure"),
       true,
       {},
       {}},
      {"old field matches when field is absent",
       E().List("ProcedureOld", {"X"}),
       all("Procedure"),
       true,
       {},
       {}},
      {"neither matches",
       E().List("Procedure", {"Q"}).List("ProcedureOld", {"Q"}),
       all("Procedure"),
       false,
       {},
       {}},
      {"old field uses the same window",
       E().List("ProcedureOld", {"Q", "X"}),
       all("Procedure", 1, 1),
       false,
       {},
       {}},
      {"only the exact old name",
       E().List("ProcedureA", {"X"}).List("ProcedureOldX", {"X"}).List("ProcedureOl", {"X"}),
       all("Procedure"),
       false,
       {},
       {}},
      {"single field as DataItemInList", E().Value("SEX", "X"), all("SEX"), true, {}, {}},
      {"missing single field: error", E().List("SEXOld", {"X"}), all("SEX"), false, {kNoSex}, {}},
      {"untyped name", E().List("Foo", {"X"}).List("FooOld", {"X"}), all("Foo"), false, {}, {}},
  });
}

}  // namespace
}  // namespace kelda::testing
