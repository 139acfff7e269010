#include "matching/rule_set_matcher.h"

#include <deque>
#include <optional>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "matching/reference/episode_dump.h"
#include "matching/reference/every_rule_matching.h"
#include "matching/reference/rule_set_counts.h"
#include "rules/lookup_test_support.h"

namespace kelda::testing {
namespace {

using CT = ConditionType;
using E = EpisodeBuilder;

// What one pass over a rule set did to an episode.
struct Outcome {
  FieldRecord episode;
  std::optional<std::string> stopped;  // EvaluationContext::stopReason()
};

template <typename Pass>
Outcome RunPass(const FieldRecord& episode, Pass pass) {
  Outcome outcome{episode, std::nullopt};
  EvaluationContext context;
  pass(outcome.episode, context);
  if (context.stopped()) outcome.stopped = context.stopReason();
  return outcome;
}

Outcome Pruned(const RuleSetMatcher& matcher, const FieldRecord& episode) {
  return RunPass(episode, [&](FieldRecord& e, EvaluationContext& context) {
    matcher.AppendMatches(e, context);
  });
}

Outcome Full(const CodeToGroupLookup& lookup, const RuleSet& rules, const FieldRecord& episode) {
  return RunPass(episode, [&](FieldRecord& e, EvaluationContext& context) {
    AppendMatchesOfEveryRule(lookup, rules, e, context);
  });
}

std::string Dump(const Outcome& outcome) {
  return "stopped=" + outcome.stopped.value_or("-") + "\n" + DumpEpisode(outcome.episode);
}

TriggerEntry Entry(const ConditionList* gate, std::string code, const ConditionList* output) {
  TriggerEntry entry;
  entry.gate = gate;
  entry.outputs.push_back({std::move(code), "", output});
  return entry;
}

class RuleSetMatcherTest : public ::testing::Test {
 protected:
  void ExpectSameAsEveryRule(const RuleSet& rules, const FieldRecord& episode) {
    RuleSetMatcher matcher;
    matcher.Prepare(rules, TestLookup());
    EXPECT_EQ(Dump(Pruned(matcher, episode)), Dump(Full(TestLookup(), rules, episode)));
  }

  const ConditionList yes{Cond(CT::True, "", nullptr)};
  const ConditionList diagnosisX{Cond(CT::DataItemInList, "Diagnosis", "OnlyX")};
  const ConditionList serviceLineA{Cond(CT::DataItemInList, "ServiceLine", "OnlyA1")};
  const ConditionList sexX{Cond(CT::DataItemInList, "SEX", "OnlyX")};
  const ConditionList nextProcedure{Cond(CT::NextDataItemInList, "Procedure", "OnlyX")};
};

TEST_F(RuleSetMatcherTest, ClassifiesRulesByTheirGates) {
  const ConditionList untyped{Cond(CT::DataItemInList, "Foo", "OnlyX")};
  const RuleSet rules{
      {"always", {Entry(&yes, "a", &yes)}},
      {"indexed", {Entry(&diagnosisX, "b", &yes), Entry(&sexX, "c", &yes)}},
      {"never", {Entry(nullptr, "d", &yes), Entry(&untyped, "e", &yes)}},
      {"reads what the matcher appends", {Entry(&serviceLineA, "f", &yes)}},
  };
  RuleSetMatcher matcher;
  EXPECT_FALSE(matcher.prepared());
  matcher.Prepare(rules, TestLookup());
  EXPECT_TRUE(matcher.prepared());
  const RuleSetCounts counts = CountRules(rules);
  EXPECT_EQ(counts.rules, 4u);
  EXPECT_EQ(counts.alwaysTried, 2u);
  EXPECT_EQ(counts.neverTried, 1u);
  EXPECT_EQ(counts.indexed, 1u);
}

TEST_F(RuleSetMatcherTest, LaterRulesSeeWhatEarlierRulesDid) {
  const RuleSet rules{
      {"1 yields A1", {Entry(&diagnosisX, "A1", &yes)}},
      {"2 reads ServiceLine", {Entry(&serviceLineA, "second", &yes)}},
      {"3 takes the trigger field", {Entry(&nextProcedure, "n", &yes)}},
      {"4 trigger field now ''", {Entry(&nextProcedure, "n", &yes)}},
      {"5 missing SEX", {Entry(&sexX, "s", &yes), Entry(&sexX, "s", &yes)}},
  };
  const struct {
    const char* name;
    FieldRecord episode;
  } rows[] = {
      {"plain", E().List("Diagnosis", {"X"}).List("Procedure", {"X", "X"})},
      {"no diagnosis match", E().List("Diagnosis", {"Q"}).List("Procedure", {"X"})},
      {"trigger given", E().List("Diagnosis", {"X"})
                            .List("Procedure", {"X", "X"})
                            .Value("GateTriggerField", "Procedure")
                            .Value("GateTriggerPos", "0")
                            .Value("SEX", "X")},
      {"trigger unreadable", E().List("Procedure", {"X"})
                                 .Value("GateTriggerField", "Procedure")
                                 .Value("GateTriggerPos", "x")},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ExpectSameAsEveryRule(rules, row.episode);
  }
}

// Outputs and entries after the stop would hold (one read from the index's
// positions, one always tried) but must not be appended.
TEST_F(RuleSetMatcherTest, StopsWhereMatchingEveryRuleStops) {
  TriggerEntry stopThenListed = Entry(&yes, "stop", &nextProcedure);
  stopThenListed.outputs.push_back({"listed", "", &diagnosisX});
  stopThenListed.outputs.push_back({"always", "", &yes});
  const RuleSet rules{
      {"1 before", {Entry(&diagnosisX, "before", &yes)}},
      {"2 stops", {stopThenListed}},
      {"3 after", {Entry(&diagnosisX, "after", &yes), Entry(&yes, "after", &yes)}},
  };
  for (const char* position : {"x", "99999999999"}) {
    SCOPED_TRACE(position);
    const FieldRecord episode = E().List("Diagnosis", {"X"})
                                    .List("Procedure", {"X", "X"})
                                    .Value("GateTriggerField", "Procedure")
                                    .Value("GateTriggerPos", position);
    ExpectSameAsEveryRule(rules, episode);
    RuleSetMatcher matcher;
    matcher.Prepare(rules, TestLookup());
    const Outcome pruned = Pruned(matcher, episode);
    EXPECT_TRUE(pruned.stopped.has_value());
    EXPECT_EQ(*pruned.episode.FindList("ServiceLine"), std::vector<std::string>{"before"});
  }
}

TEST_F(RuleSetMatcherTest, LongListsAndManyHitsGiveTheSameResults) {
  // Value 66 of the window is the only listed one: positions past 64 cannot
  // be recorded and must not be guessed.
  std::vector<std::string> diagnoses(70, "Q");
  diagnoses[65] = "X";
  const ConditionList late{Cond(CT::DataItemInList, "Diagnosis", "OnlyX", 60, 70)};
  const ConditionList early{Cond(CT::DataItemInList, "Diagnosis", "OnlyX", 1, 10)};
  ExpectSameAsEveryRule({{"a", {Entry(&late, "late", &yes)}}, {"b", {Entry(&early, "e", &yes)}}},
                        E().List("Diagnosis", diagnoses));

  // One code meeting more slots than the position table holds.
  RuleSet many;
  for (int i = 0; i < 1500; ++i) {
    many["R" + std::to_string(1000 + i)] = {Entry(i % 2 ? &late : &diagnosisX, "c", &diagnosisX)};
  }
  ExpectSameAsEveryRule(many, E().List("Diagnosis", {"Q", "X"}));
  ExpectSameAsEveryRule(many, E().List("Diagnosis", diagnoses));
}

// Entries that share a gate share its codes in the index: 10,000 entries
// over one 20,000-code list hold 20,000 code pairs and 10,000 slot pairs,
// not 200 million.
TEST_F(RuleSetMatcherTest, SharedGateCodesAreIndexedOnce) {
  CodeList codes;
  for (int i = 0; i < 20000; ++i) codes.emplace("C" + std::to_string(i), 1);
  ConditionList shared{Cond(CT::DataItemInList, "Diagnosis", nullptr)};
  shared[0].list = &codes;
  ConditionList sameList = shared;  // another condition list on the same codes
  RuleSet rules;
  for (int i = 0; i < 10000; ++i) {
    rules["R" + std::to_string(10000 + i)] = {
        Entry(i % 2 == 0 ? &shared : &sameList, "SL" + std::to_string(i % 7), &yes)};
  }
  RuleSetMatcher matcher;
  matcher.Prepare(rules, TestLookup());
  EXPECT_EQ(matcher.indexPairs(), 30000u);
  ExpectSameAsEveryRule(rules, E().List("Diagnosis", {"Q", "C19999", "C0"}));
  ExpectSameAsEveryRule(rules, E().List("Diagnosis", {"Q"}));
}

// Random rule sets over a small universe of codes, so that gates often meet
// their needs, fields are often missing and triggers often fire.
class RandomRules {
 public:
  explicit RandomRules(uint32_t seed) : random_(seed) {
    data_.codeLists["Approach"] = {{"A1", -1}, {"A2", 2}};
    data_.codeLists["Site"] = {{"S1", -1}, {"S2", 1}, {"S3", 3}};
    for (int i = 0; i < 6; ++i) {
      CodeList& list = data_.codeLists["L" + std::to_string(i)];
      for (const char* code : kCodes) {
        if (Chance(35)) list[code] = Pick<int32_t>({-1, 0, 1, 1, 2, 3});
      }
    }
    EXPECT_TRUE(lookup_.Prepare(data_));
    for (int i = 0; i < 24; ++i) definitions_.push_back(Conditions(Pick<size_t>({0, 1, 1, 2, 3})));
    const int ruleCount = Below(40) + 1;
    for (int r = 0; r < ruleCount; ++r) {
      Rule& rule = ruleSet_["R" + std::to_string(Below(100))];
      const int entries = Below(3) + 1;
      for (int i = 0; i < entries; ++i) {
        TriggerEntry entry;
        entry.gate = Chance(4) ? nullptr : &definitions_[Index(definitions_.size())];
        const int outputs = Below(3) + 1;
        for (int o = 0; o < outputs; ++o) {
          entry.outputs.push_back(
              {"SL" + std::to_string(Below(4)), "",
               Chance(4) ? nullptr : &definitions_[Index(definitions_.size())]});
        }
        rule.push_back(std::move(entry));
      }
    }
  }

  FieldRecord Episode() {
    FieldRecord episode;
    for (const char* name :
         {"Diagnosis", "Procedure", "ProcedureOld", "DiagnosisOld", "ServiceLine", "Foo"}) {
      if (!Chance(name[0] == 'D' || name[0] == 'P' ? 80 : 25)) continue;
      std::vector<std::string>& values = episode.TakeList(name);
      const int count = Below(6);
      for (int i = 0; i < count; ++i) values.push_back(PickCode());
    }
    for (const char* name : {"SEX", "Age", "DGVP", "Foo"}) {
      if (Chance(70)) episode.SetValue(name, PickCode());
    }
    if (Chance(50)) {
      episode.SetValue("GateTriggerField",
                       Pick<const char*>({"Procedure", "Procedure", "Diagnosis", "", "SEX"}));
    }
    if (Chance(60)) {
      episode.SetValue("GateTriggerPos",
                       Pick<const char*>({"0", "1", "2", "-1", " 1x", "", "x", "99999999999"}));
    }
    return episode;
  }

  const RuleSet& ruleSet() const { return ruleSet_; }
  const CodeToGroupLookup& lookup() const { return lookup_; }

 private:
  static constexpr const char* kCodes[] = {"X",  "Y",  "Z",  "M",  "D", "A1",
                                           "A2", "S1", "S2", "S3", ""};

  int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  size_t Index(size_t n) { return static_cast<size_t>(Below(static_cast<int>(n))); }
  bool Chance(int percent) { return Below(100) < percent; }
  template <typename T>
  T Pick(std::initializer_list<T> choices) {
    return *(choices.begin() + Below(static_cast<int>(choices.size())));
  }
  std::string PickCode() { return kCodes[Index(std::size(kCodes))]; }

  RuleCondition Condition() {
    RuleCondition condition;
    // Gates of the national rule set mostly test a code field first.
    condition.type = Chance(40) ? CT::DataItemInList : static_cast<CT>(Below(kConditionTypeCount));
    condition.dataItem = Pick<const char*>({"Diagnosis", "Diagnosis", "Procedure", "Procedure",
                                            "ServiceLine", "SEX", "DGVP", "Age", "Foo", "Nope"});
    condition.list = Chance(8) ? nullptr : &data_.codeLists["L" + std::to_string(Below(6))];
    condition.firstPosition = Pick<int32_t>({-1, 0, 1, 1, 2, 3});
    condition.lastPosition = Pick<int32_t>({0, 1, 2, 3, 5, 100, 100});
    condition.threshold = Pick<int16_t>({-1, 0, 1, 1, 2, 3});
    return condition;
  }

  ConditionList Conditions(size_t count) {
    ConditionList conditions;
    for (size_t i = 0; i < count; ++i) conditions.push_back(Condition());
    return conditions;
  }

  std::mt19937 random_;
  ReferenceData data_;
  CodeToGroupLookup lookup_;
  std::deque<ConditionList> definitions_;
  RuleSet ruleSet_;
};

TEST(RuleSetMatcher, PrunedMatchingEqualsMatchingEveryRule) {
  size_t cases = 0, stopped = 0, withErrors = 0, skippedSome = 0;
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    RandomRules random(seed);
    RuleSetMatcher matcher;
    matcher.Prepare(random.ruleSet(), random.lookup());
    if (CountRules(random.ruleSet()).indexed > 0) ++skippedSome;
    for (int i = 0; i < 40; ++i) {
      const FieldRecord episode = random.Episode();
      const Outcome full = Full(random.lookup(), random.ruleSet(), episode);
      ASSERT_EQ(Dump(Pruned(matcher, episode)), Dump(full)) << "seed " << seed << " episode " << i;
      ++cases;
      if (full.stopped) ++stopped;
      if (!full.episode.errors.empty()) ++withErrors;
    }
  }
  // The generator must reach the interesting paths, or the comparison proves little.
  EXPECT_EQ(cases, 12000u);
  EXPECT_GT(stopped, cases / 50);
  EXPECT_GT(withErrors, cases / 10);
  EXPECT_GT(skippedSome, 200u);
}

// One prepared matcher and lookup, many threads, each on its own episodes.
TEST(RuleSetMatcher, ConcurrentPassesAgreeWithOnePass) {
  RandomRules random(7);
  RuleSetMatcher matcher;
  matcher.Prepare(random.ruleSet(), random.lookup());
  std::vector<FieldRecord> episodes;
  for (int i = 0; i < 200; ++i) episodes.push_back(random.Episode());
  std::vector<std::string> expected;
  for (const FieldRecord& episode : episodes) {
    expected.push_back(Dump(Pruned(matcher, episode)));
  }
  std::vector<std::vector<std::string>> seen(4);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < seen.size(); ++t) {
    threads.emplace_back([&, t] {
      for (const FieldRecord& episode : episodes) {
        seen[t].push_back(Dump(Pruned(matcher, episode)));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const auto& results : seen) EXPECT_EQ(results, expected);
}

}  // namespace
}  // namespace kelda::testing
