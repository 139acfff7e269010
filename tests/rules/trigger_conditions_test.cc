/*
 * Tests the two conditions that look at list values following a trigger, whose field name and
 * position are themselves fields of the episode. One examines the single next value, the other
 * scans onward through related codes. The tables check results and which trigger fields evaluation
 * creates when they are absent. Positions that cannot be read stop the evaluation, so the last
 * test calls Evaluate directly instead of using the table runner.
 */
#include <gtest/gtest.h>

#include "rules/lookup_test_support.h"

namespace kelda::testing {
namespace {

using CT = ConditionType;
using E = EpisodeBuilder;

// Procedure (M, A1, D): "Nest" holds M and A1, "Chain" holds A1 and D.
E Triggered(const std::string& position) {
  // The position is an index from 0 into Procedure, so "0" means M is the trigger and A1 the value
  // after it.
  return E()
      .List("Procedure", {"M", "A1", "D"})
      .Value("GateTriggerField", "Procedure")
      .Value("GateTriggerPos", position);
}

// The default item is the field that Triggered names as the trigger; a row passes another one to
// test a different field or type.
ConditionList Next(const char* list, const char* item = "Procedure") {
  return {Cond(CT::NextDataItemInList, item, list)};
}

ConditionList Rel(const char* list, const char* item = "Procedure") {
  return {Cond(CT::RelDataItemInList, item, list)};
}

// The value read is at index position + 1: 0 reads A1, 1 reads D, and 2 points at index 3, past
// the three values, which is false.
TEST(TriggerConditions, NextLooksOnlyAtTheValueAfterTheTrigger) {
  // Negative positions are not errors but read index 0, down to the smallest int32. The largest
  // position must give false as well, although adding 1 to it does not fit an int32.
  ExpectConditionCases({
      {"0 looks at index 1", Triggered("0"), Next("OnlyA1"), true, {}, {}},
      {"1 looks at index 2", Triggered("1"), Next("Chain"), true, {}, {}},
      {"1 does not look at index 1", Triggered("1"), Next("OnlyA1"), false, {}, {}},
      {"past the end", Triggered("2"), Next("Chain"), false, {}, {}},
      {"negative looks at index 0", Triggered("-1"), Next("Nest"), true, {}, {}},
      {"very negative looks at index 0", Triggered("-2147483648"), Next("Nest"), true, {}, {}},
      {"blank, digit and letter read as 1", Triggered(" 1x"), Next("Chain"), true, {}, {}},
      {"largest position", Triggered("2147483647"), Next("Chain"), false, {}, {}},
      {"null list", Triggered("0"), Next(nullptr), false, {}, {}},
  });
}

// Fixes the order of the checks. The list, the item's type and the presence of its list field come
// first, then the trigger field, and the position only when the trigger field equals the data
// item. An absent field that is reached is created as "", so checking in another order would
// change the episode.
TEST(TriggerConditions, TriggerFieldsAreTakenOnlyWhenReached) {
  // Has neither trigger field. In the first row the trigger field is created as "", which differs
  // from "Procedure", so the position is not reached and not created.
  const E plain = E().List("Procedure", {"M", "A1"}).List("Diagnosis", {"M", "A1"});
  ExpectConditionCases({
      {"field absent: taken as '' and differs",
       plain,
       Next("Nest"),
       false,
       {},
       {"GateTriggerField"}},
      {"rel, field absent", plain, Rel("Nest"), false, {}, {"GateTriggerField"}},
      {"other field: position not taken",
       E(plain).Value("GateTriggerField", "Diagnosis"),
       Next("Nest"),
       false,
       {},
       {}},
      {"single data item: nothing taken",
       E().Value("SEX", "M"),
       Next("Nest", "SEX"),
       false,
       {},
       {}},
      {"untyped data item: nothing taken",
       E().List("Foo", {"M"}),
       Rel("Nest", "Foo"),
       false,
       {},
       {}},
      {"list field absent: nothing taken",
       E().List("Diagnosis", {"M"}),
       Next("Nest"),
       false,
       {},
       {}},
      {"null list: nothing taken", plain, Rel(nullptr), false, {}, {}},
      {"position present, field matches",
       E(plain).Value("GateTriggerField", "Diagnosis").Value("GateTriggerPos", "0"),
       Next("OnlyA1", "Diagnosis"),
       true,
       {},
       {}},
  });
}

// The scan starts after the trigger and holds at the first related or empty value that is in the
// list. Those not in the list are passed over, and an unrelated value ends it.
TEST(TriggerConditions, RelScansRelatedCodesAfterTheTrigger) {
  auto over = [](const std::vector<std::string>& procedures, const char* position = "0") {
    return E()
        .List("Procedure", procedures)
        .Value("GateTriggerField", "Procedure")
        .Value("GateTriggerPos", position);
  };
  // With "OnlyA1" the scan passes S1 and holds at A1. With "OnlyS2" it passes S1 and A1, then X
  // ends it before S2 is seen.
  const E scan = over({"T", "S1", "A1", "X", "S2"});
  // X is in "OnlyX" and still gives false, so being unrelated outweighs being listed. An empty
  // value is looked up too: it holds with the list "Empty", which contains "".
  ExpectConditionCases({
      {"related code in list", scan, Rel("OnlyA1"), true, {}, {}},
      {"unrelated value ends the scan", scan, Rel("OnlyS2"), false, {}, {}},
      {"unrelated value in list ends the scan",
       over({"T", "X", "S1"}),
       Rel("OnlyX"),
       false,
       {},
       {}},
      {"empty value passed over", over({"T", "", "A1"}), Rel("OnlyA1"), true, {}, {}},
      {"empty value in list holds", over({"T", "", "Q"}), Rel("Empty"), true, {}, {}},
      {"trigger value itself is not read", over({"A1", "S1"}), Rel("OnlyA1"), false, {}, {}},
      {"negative position scans from index 0",
       over({"A1", "X"}, "-1"),
       Rel("OnlyA1"),
       true,
       {},
       {}},
      {"values exhausted", over({"T", "S1"}), Rel("OnlyA1"), false, {}, {}},
  });
}

// A position without a readable number is not a plain false: the context is stopped and carries
// the reason.
TEST(TriggerConditions, UnreadablePositionStopsTheEvaluation) {
  struct Row {
    const char* name;
    FieldRecord episode;
    const char* message;
  };
  // The trigger field matches the data item, since otherwise the position would never be read.
  const E field = E().List("Procedure", {"M", "A1"}).Value("GateTriggerField", "Procedure");
  const Row rows[] = {
      {"absent", field, "invalid stoi argument"},
      {"letters", E(field).Value("GateTriggerPos", "abc"), "invalid stoi argument"},
      {"eleven nines", E(field).Value("GateTriggerPos", "99999999999"),
       "stoi argument out of range"},
  };
  for (const Row& row : rows) {
    for (ConditionType type : {CT::NextDataItemInList, CT::RelDataItemInList}) {
      SCOPED_TRACE(std::string(row.name) + (type == CT::RelDataItemInList ? " rel" : " next"));
      FieldRecord episode = row.episode;
      const ConditionList conditions{Cond(type, "Procedure", "Nest")};
      EvaluationContext context;
      EXPECT_FALSE(TestLookup().Evaluate(episode, &conditions, context));
      // An assertion, because the reason compared next is meaningful only after a stop.
      ASSERT_TRUE(context.stopped());
      EXPECT_STREQ(context.stopReason(), row.message);
      ASSERT_NE(episode.FindValue("GateTriggerPos"), nullptr);
      // Only an absent position adds a value. It is created as "" before it is read, which is why
      // it fails with the same message as letters.
      EXPECT_EQ(episode.valueCount(),
                row.episode.valueCount() + (row.episode.FindValue("GateTriggerPos") ? 0 : 1));
    }
  }
}

}  // namespace
}  // namespace kelda::testing
