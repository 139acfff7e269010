/*
 * Checks how condition lists are evaluated against an episode and how a rule's entries are
 * searched for the first match. Episodes come from a builder and go with a list or rule to
 * Evaluate or Match, together with a context. Missing-field errors collect in the episode, so
 * their number shows which conditions were reached. An unreadable trigger position is recorded in
 * the context instead, and later calls with that context are then refused.
 */
#include "rules/code_to_group_lookup.h"

#include <gtest/gtest.h>

#include "rules/lookup_test_support.h"

namespace kelda::testing {
namespace {

using CT = ConditionType;
using E = EpisodeBuilder;

// Compared as a whole text, so the wording must match exactly. The tests count its copies to tell
// how often a SEX condition was evaluated on an episode without SEX.
const char kNoSex[] = "SEX: Episode does not contain field: SEX";

// One lookup is used throughout, so a failed Prepare must leave it fit to be prepared again once
// the missing list is there.
TEST(CodeToGroupLookup, PrepareNeedsApproachAndSite) {
  ReferenceData data;
  CodeToGroupLookup lookup;
  EXPECT_FALSE(lookup.Prepare(data));
  data.codeLists["Approach"] = {{"A1", 1}};
  EXPECT_FALSE(lookup.Prepare(data));
  data.codeLists["Site"] = {{"S1", 1}};
  EXPECT_TRUE(lookup.Prepare(data));
  EXPECT_TRUE(lookup.Prepare(data));  // again: same results

  // The related codes of the prepared lists end nothing.
  data.codeLists["Nest"] = {{"M", 1}, {"A1", 2}, {"S1", 3}};
  // S1 and A1 follow M and belong both to Nest and to the Site and Approach lists given to
  // Prepare, so a lookup that stopped at prepared codes would show here.
  FieldRecord episode = E().List("Diagnosis", {"M", "S1", "A1"});
  // The list pointer starts as null and is filled in on a copy, as this one is const. It points
  // into data, which must therefore outlive the evaluation.
  const ConditionList nested{Cond(CT::NestedDataItemInList, "Diagnosis", nullptr, 1, 9, 3)};
  ConditionList withList = nested;
  withList[0].list = &data.codeLists["Nest"];
  EvaluationContext context;
  EXPECT_TRUE(lookup.Evaluate(episode, &withList, context));
}

// Order shows in the errors, not in the result: {noSex, no} and {no, noSex} are both false, but
// the first leaves one kNoSex and the second leaves none.
TEST(CodeToGroupLookup, EvaluateStopsAtFirstFalseCondition) {
  const RuleCondition yes = Cond(CT::True, "", nullptr);
  const RuleCondition no = Cond(CT::DataItemInList, "Diagnosis", "Codes");
  const RuleCondition noSex = Cond(CT::DataItemInList, "SEX", "Codes");
  ExpectConditionCases({
      {"empty list holds", E(), {}, true, {}, {}},
      {"all hold", E().List("Diagnosis", {"X"}), {yes, no, yes}, true, {}, {}},
      {"error after a false condition is not attached", E(), {yes, no, noSex}, false, {}, {}},
      {"error before a false condition is attached", E(), {noSex, no}, false, {kNoSex}, {}},
      {"trigger fields after a false condition are not taken",
       E().List("Procedure", {"X"}),
       {no, Cond(CT::NextDataItemInList, "Procedure", "Codes")},
       false,
       {},
       {}},
  });
  // A null list is false, although an empty list holds, so an absent list does not pass for one
  // without conditions.
  FieldRecord episode;
  EvaluationContext context;
  EXPECT_FALSE(TestLookup().Evaluate(episode, nullptr, context));
}

// Errors are appended without a check for duplicates: two evaluations of one condition on the same
// episode leave two equal texts.
TEST(CodeToGroupLookup, MissingFieldErrorRepeatsForEveryEvaluation) {
  const ConditionList rule{Cond(CT::DataItemInList, "SEX", "Codes")};
  FieldRecord episode;
  EvaluationContext context;
  EXPECT_FALSE(TestLookup().Evaluate(episode, &rule, context));
  EXPECT_FALSE(TestLookup().Evaluate(episode, &rule, context));
  EXPECT_EQ(ErrorTexts(episode), (std::vector<std::string>{kNoSex, kNoSex}));
}

// Rules over SEX: gate and output conditions are named by what they test.
class MatchTest : public ::testing::Test {
 protected:
  // Entries keep the addresses of these lists, so the lists are fixture members and outlive the
  // rules built in a test.
  const ConditionList yes{Cond(CT::True, "", nullptr)};
  const ConditionList sexX{Cond(CT::DataItemInList, "SEX", "OnlyX")};
  const ConditionList sexA1{Cond(CT::DataItemInList, "SEX", "OnlyA1")};
  const ConditionList empty{};

  // Only pointers are stored. A null gate or null output conditions are accepted, which lets the
  // rows test them, and the second member of each output stays empty.
  static TriggerEntry Entry(
      const ConditionList* gate,
      const std::vector<std::pair<const char*, const ConditionList*>>& outputs) {
    TriggerEntry entry;
    entry.gate = gate;
    for (const auto& [code, conditions] : outputs) entry.outputs.push_back({code, "", conditions});
    return entry;
  }

  // Returns "-" when nothing matched. Entry and output must be both null or both set, so the
  // output can be read once matched() is true. The context is new on each call, so a stop cannot
  // carry over, while errors stay in the caller's episode.
  static std::string MatchedCode(const Rule& rule, FieldRecord& episode) {
    EvaluationContext context;
    const RuleMatch match = TestLookup().Match(episode, rule, context);
    EXPECT_FALSE(context.stopped());
    EXPECT_EQ(match.entry == nullptr, match.output == nullptr);
    if (!match.matched()) return "-";
    return match.output->code;
  }
};

// A gate that holds does not settle the search. In the first row, with SEX X, the first gate holds
// but its output fails, so the second entry is tried and gives b.
TEST_F(MatchTest, FirstEntryWithGateAndOutputWins) {
  const struct {
    const char* name;
    Rule rule;
    const char* sex;
    const char* code;
  } rows[] = {
      {"gate holds, no output holds: search goes on",
       {Entry(&yes, {{"a", &sexA1}}), Entry(&yes, {{"b", &sexX}})},
       "X",
       "b"},
      {"earlier entry wins", {Entry(&yes, {{"a", &sexX}}), Entry(&yes, {{"b", &sexX}})}, "X", "a"},
      {"earlier output wins", {Entry(&yes, {{"a", &sexX}, {"b", &yes}})}, "X", "a"},
      {"later output when earlier fails", {Entry(&yes, {{"a", &sexA1}, {"b", &yes}})}, "X", "b"},
      {"false gate skips its outputs",
       {Entry(&sexA1, {{"a", &yes}}), Entry(&yes, {{"b", &yes}})},
       "X",
       "b"},
      {"null gate never holds", {Entry(nullptr, {{"a", &yes}})}, "X", "-"},
      {"empty gate lets outputs be tried", {Entry(&empty, {{"a", &empty}})}, "X", "a"},
      {"null output conditions never hold", {Entry(&yes, {{"a", nullptr}, {"b", &yes}})}, "X", "b"},
      {"no entry", {}, "X", "-"},
      {"nothing holds", {Entry(&sexA1, {{"a", &yes}}), Entry(&yes, {{"b", &sexA1}})}, "X", "-"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // A new episode for each row keeps errors apart. SEX is set in all of them, so no
    // missing-field error is expected, even from conditions that fail.
    FieldRecord episode = E().Value("SEX", row.sex);
    EXPECT_EQ(MatchedCode(row.rule, episode), row.code);
    EXPECT_TRUE(episode.errors.empty());
  }
}

// SEX is missing, so sexX fails and attaches an error at three places: the first gate, the second
// entry's output and the third gate. Remembering the result by list address would leave fewer than
// three.
TEST_F(MatchTest, SharedGateIsEvaluatedAgainForEveryEntry) {
  const Rule rule{Entry(&sexX, {{"a", &yes}}), Entry(&yes, {{"b", &sexX}}),
                  Entry(&sexX, {{"c", &yes}})};
  FieldRecord episode;
  EXPECT_EQ(MatchedCode(rule, episode), "-");
  EXPECT_EQ(ErrorTexts(episode), (std::vector<std::string>{kNoSex, kNoSex, kNoSex}));
}

// After an unreadable trigger position nothing more is evaluated: no later
// gate or output holds, attaches an error or takes a field.
TEST_F(MatchTest, UnreadableTriggerPositionStopsEveryLaterEvaluation) {
  const ConditionList next{Cond(CT::NextDataItemInList, "Procedure", "OnlyX")};
  const ConditionList nextDiagnosis{Cond(CT::NextDataItemInList, "Diagnosis", "OnlyX")};
  // The first gate fails with one error, the second gate holds, and output b then meets the
  // unreadable position. What follows would show a search that went on: c and e would match, and
  // the third gate would add a second kNoSex.
  const Rule rule{Entry(&sexX, {{"a", &yes}}), Entry(&yes, {{"b", &next}, {"c", &yes}}),
                  Entry(&sexX, {{"d", &yes}}), Entry(&empty, {{"e", &empty}})};
  // The second row leaves the position out and expects the same reason as text without digits.
  // -2147483649 is one below the smallest 32-bit int.
  const struct {
    const char* name;
    const char* position;
    const char* reason;
  } rows[] = {
      {"no digits", "x1", "invalid stoi argument"},
      {"absent", nullptr, "invalid stoi argument"},
      {"out of range", "-2147483649", "stoi argument out of range"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // GateTriggerField already names Procedure, the field that the condition next tests, so its
    // evaluation depends on the stored position.
    E built = E().List("Procedure", {"X", "X"}).Value("GateTriggerField", "Procedure");
    if (row.position != nullptr) built.Value("GateTriggerPos", row.position);
    FieldRecord episode = built;
    EvaluationContext context;
    EXPECT_FALSE(TestLookup().Match(episode, rule, context).matched());
    ASSERT_TRUE(context.stopped());
    EXPECT_STREQ(context.stopReason(), row.reason);
    // Only the first entry's error; the third entry's gate was not evaluated.
    EXPECT_EQ(ErrorTexts(episode), std::vector<std::string>{kNoSex});
    // This holds for the absent row as well, where the test set no position: evaluation leaves the
    // field present in the episode.
    ASSERT_NE(episode.FindValue("GateTriggerPos"), nullptr);

    // Even a list that always holds, or one that would take a field, does not.
    EXPECT_FALSE(TestLookup().Evaluate(episode, &empty, context));
    // The stop belongs to the context, not the episode: a new episode with a Diagnosis to take is
    // refused too, and no trigger field is written to it.
    FieldRecord untouched = E().List("Diagnosis", {"X"});
    EXPECT_FALSE(TestLookup().Evaluate(untouched, &nextDiagnosis, context));
    EXPECT_EQ(untouched.FindValue("GateTriggerField"), nullptr);
    // The later refused calls must leave the first reason in place.
    EXPECT_STREQ(context.stopReason(), row.reason);
  }
}

}  // namespace
}  // namespace kelda::testing
