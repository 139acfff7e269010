#include "matching/rule_set_matcher.h"

#include <deque>
#include <optional>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "matching/random_rule_set.h"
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
    EXPECT_EQ(*pruned.episode.FindList("ServiceLine"), kelda::FieldList{"before"});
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
// not 200 million; the same whether the list's codes are its own or a
// dictionary's.
TEST_F(RuleSetMatcherTest, SharedGateCodesAreIndexedOnce) {
  for (const bool fromDictionary : {false, true}) {
    CodeDictionary dictionary;
    CodeList codes;
    for (int i = 0; i < 20000; ++i) {
      const std::string code = "C" + std::to_string(i);
      if (fromDictionary) {
        const uint32_t hash = HashCode(code);
        codes.insert_or_assign_id(dictionary, dictionary.Intern(code, hash), hash, 1);
      } else {
        codes.emplace(code, 1);
      }
    }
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
    EXPECT_EQ(matcher.indexPairs(), 30000u) << fromDictionary;
    ExpectSameAsEveryRule(rules, E().List("Diagnosis", {"Q", "C19999", "C0"}));
    ExpectSameAsEveryRule(rules, E().List("Diagnosis", {"Q"}));
  }
}

// An output on a list field is indexed behind any gate, one that leaves a
// trace included; an output on a single field is always tried, so its codes
// stay out of the index.
TEST_F(RuleSetMatcherTest, OutputsOnListFieldsAreIndexedBehindAnyGate) {
  const ConditionList diagnosisY{Cond(CT::DataItemInList, "Diagnosis", "OnlyS2")};
  auto pairsOf = [](const RuleSet& rules) {
    RuleSetMatcher matcher;
    matcher.Prepare(rules, TestLookup());
    return matcher.indexPairs();
  };
  TriggerEntry threeOutputs = Entry(&sexX, "a", &diagnosisY);
  threeOutputs.outputs.push_back({"b", "", &sexX});
  threeOutputs.outputs.push_back({"c", "", &yes});
  const RuleSet gateOnly{{"r", {Entry(&sexX, "a", &yes)}}};
  const RuleSet behindOrdinaryGate{{"r", {Entry(&sexX, "a", &diagnosisY)}}};
  const RuleSet behindTrueGate{{"r", {Entry(&yes, "a", &diagnosisY)}}};
  const RuleSet singleFieldOutput{{"r", {Entry(&sexX, "a", &sexX)}}};
  const RuleSet mixedOutputs{{"r", {threeOutputs, Entry(&yes, "d", &diagnosisY)}}};
  EXPECT_GT(pairsOf(behindOrdinaryGate), pairsOf(gateOnly));
  EXPECT_EQ(pairsOf(singleFieldOutput), pairsOf(gateOnly));
  // The entry and its output both wait on the output's codes.
  EXPECT_GT(pairsOf(behindTrueGate), pairsOf({{"r", {Entry(&diagnosisY, "a", &yes)}}}));

  const std::vector<FieldRecord> episodes{
      E().Value("SEX", "X").List("Diagnosis", {"Q", "S2"}),
      E().Value("SEX", "X").List("Diagnosis", {"Q"}),
      E().Value("SEX", "X"),
      E().Value("SEX", "Y").List("Diagnosis", {"S2"}),
      E().List("Diagnosis", {"S2"}),  // the gate attaches an error and fails
  };
  for (const RuleSet* rules : {&behindOrdinaryGate, &behindTrueGate, &mixedOutputs}) {
    for (const FieldRecord& episode : episodes) ExpectSameAsEveryRule(*rules, episode);
  }
}

// The tests the matcher answers itself (True, one DataItemInList on a known
// single or list field, from positions or by looking values up) give what
// evaluating the conditions gives: a missing single field attaches its error
// at every output that reads it, in walk order; a field past 64 values is
// looked up; a list the rule file did not name never holds.
TEST_F(RuleSetMatcherTest, ResolvedTestsAnswerAsEvaluationDoes) {
  const ConditionList ageX{Cond(CT::DataItemInList, "Age", "OnlyX")};
  const ConditionList sexNoList{Cond(CT::DataItemInList, "SEX", nullptr)};
  const ConditionList secondDiagnosis{Cond(CT::DataItemInList, "Diagnosis", "OnlyX", 2, 2)};
  const ConditionList lateProcedure{Cond(CT::DataItemInList, "Procedure", "OnlyS2", 66, 100)};
  const ConditionList untyped{Cond(CT::DataItemInList, "Foo", "OnlyX")};
  TriggerEntry singleFields = Entry(&diagnosisX, "sex", &sexX);
  singleFields.outputs.push_back({"age", "", &ageX});
  singleFields.outputs.push_back({"no list", "", &sexNoList});
  singleFields.outputs.push_back({"untyped", "", &untyped});
  singleFields.outputs.push_back({"second", "", &secondDiagnosis});
  TriggerEntry lists = Entry(&sexX, "late", &lateProcedure);
  lists.outputs.push_back({"second", "", &secondDiagnosis});
  lists.outputs.push_back({"sex", "", &sexX});
  const RuleSet rules{
      {"1", {singleFields, Entry(&yes, "again", &sexX)}},
      {"2", {lists}},
      {"3", {Entry(&secondDiagnosis, "second gate", &ageX), Entry(&yes, "sex", &yes)}},
      {"4", {Entry(&lateProcedure, "late gate", &yes)}},
  };
  std::vector<std::string> longProcedures(70, "Q");
  longProcedures[67] = "S2";
  const std::vector<FieldRecord> episodes{
      E().List("Diagnosis", {"X"}),
      E().List("Diagnosis", {"Q", "X"}).Value("Age", "X"),
      E().List("Diagnosis", {"X", "X"}).Value("SEX", "X").Value("Age", "Q"),
      E().Value("SEX", "X").List("Procedure", longProcedures),
      E().Value("SEX", "X").List("Procedure", longProcedures).List("Diagnosis", {"Q", "X"}),
      E().Value("SEX", "Q").List("Procedure", {"S2"}).List("Diagnosis", {"Q", "Q", "X"}),
  };
  for (size_t i = 0; i < episodes.size(); ++i) {
    SCOPED_TRACE(i);
    ExpectSameAsEveryRule(rules, episodes[i]);
  }
}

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
