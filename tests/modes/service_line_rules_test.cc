/*
 * Checks how one mode's rules fill an episode's ServiceLine list. Prepare selects the mode's rule
 * set, Assign runs it over an episode and returns whether a rule matched, and Reset drops it.
 * Tests change data before calling Prepare, then read most outcomes through Assigned.
 */
#include "modes/service_line_rules.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "modes/mode_test_data.h"

namespace kelda {
namespace {

using testing_data::AddRule;

class ServiceLineRulesTest : public ::testing::Test {
 protected:
  void SetUp() override { testing_data::FillModeData(data); }

  std::vector<std::string> Assigned(FieldRecord& episode, bool expected) {
    EvaluationContext context;
    EXPECT_EQ(rules.Assign(episode, context), expected);
    EXPECT_FALSE(context.stopped());
    const FieldList* list = episode.FindList("ServiceLine");
    // An absent list gets a marker of its own, so a test can tell rules that did not run from
    // rules that ran and matched nothing.
    if (list == nullptr) return {"(absent)"};
    return std::vector<std::string>(list->begin(), list->end());
  }

  ReferenceData data;
  CodeToGroupLookup lookup;
  ServiceLineRules rules;
};

TEST_F(ServiceLineRulesTest, PrepareNeedsTheModesDefaultSet) {
  EXPECT_TRUE(rules.Prepare(data, lookup, "APC"));
  EXPECT_TRUE(rules.Prepare(data, lookup, "NAC"));
  EXPECT_FALSE(rules.Prepare(data, lookup, "apc"));
  // XYZ now has a rule set, but only one called Combination, which does not satisfy Prepare.
  data.ruleSets["XYZ"]["Combination"]["R1"] = {};
  EXPECT_FALSE(rules.Prepare(data, lookup, "XYZ"));

  FieldRecord episode;
  EXPECT_EQ(Assigned(episode, false), std::vector<std::string>{"(absent)"})
      << "a failed Prepare leaves the component unprepared";
}

TEST_F(ServiceLineRulesTest, AppendsEachMatchInRuleKeyOrder) {
  data.ruleSets.erase("APC");
  // Keys sort as text: R, R1, R10, R2, S, a. So R10 runs before R2, and the lower-case key comes
  // last. The output two is expected twice because duplicates are kept.
  AddRule(data, "APC", "R2", "ALWAYS", "two", "ALWAYS");
  AddRule(data, "APC", "R10", "ALWAYS", "ten", "ALWAYS");
  AddRule(data, "APC", "R", "ALWAYS", "bare", "ALWAYS");
  AddRule(data, "APC", "R1", "ALWAYS", "one", "CARDIAC");
  AddRule(data, "APC", "S", "NEVER", "never", "ALWAYS");
  AddRule(data, "APC", "a", "ALWAYS", "two", "ALWAYS");
  ASSERT_TRUE(rules.Prepare(data, lookup, "APC"));

  FieldRecord cardiac;
  cardiac.SetList("Diagnosis", {"I10"});
  EXPECT_EQ(Assigned(cardiac, true),
            (std::vector<std::string>{"bare", "one", "ten", "two", "two"}));

  FieldRecord supplied;
  supplied.SetList("ServiceLine", {"given"});
  supplied.SetList("Diagnosis", {"J181"});
  // The supplied entry stays in front. J181 does not meet the CARDIAC condition of R1, so one is
  // missing.
  EXPECT_EQ(Assigned(supplied, true),
            (std::vector<std::string>{"given", "bare", "ten", "two", "two"}));
}

TEST_F(ServiceLineRulesTest, NoMatchLeavesAnEmptyList) {
  data.ruleSets.erase("APC");
  AddRule(data, "APC", "R1", "ALWAYS", "one", "CARDIAC");
  AddRule(data, "APC", "R2", "NEVER", "two", "ALWAYS");
  ASSERT_TRUE(rules.Prepare(data, lookup, "APC"));
  FieldRecord episode;
  episode.SetList("Diagnosis", {"J181"});
  EXPECT_EQ(Assigned(episode, false), std::vector<std::string>{});
}

TEST_F(ServiceLineRulesTest, ResetForgetsTheSet) {
  ASSERT_TRUE(rules.Prepare(data, lookup, "APC"));
  rules.Reset();
  FieldRecord episode;
  EXPECT_EQ(Assigned(episode, false), std::vector<std::string>{"(absent)"});
}

TEST_F(ServiceLineRulesTest, UnreadableTriggerPositionStopsTheRules) {
  AddRule(data, "APC", "R0", "ALWAYS", "trig", "TRIGGER");
  ASSERT_TRUE(rules.Prepare(data, lookup, "APC"));
  FieldRecord episode;
  episode.SetList("Procedure", {"A011", "I10"});
  episode.SetValue("GateTriggerField", "Procedure");
  episode.SetValue("GateTriggerPos", "first");
  EvaluationContext context;
  // Called directly because Assigned expects a context that has not stopped. No ServiceLine list
  // is left behind, unlike a run without a match.
  EXPECT_FALSE(rules.Assign(episode, context));
  EXPECT_STREQ(context.stopReason(), "invalid stoi argument");
  EXPECT_EQ(episode.FindList("ServiceLine"), nullptr);
}

}  // namespace
}  // namespace kelda
