#include "matching/entry_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "matching/random_rule_set.h"

namespace kelda {
namespace {

// A plan as text: the trial and each need, for comparing plans whole.
std::string Dump(const TrialPlan& plan) {
  std::string text = std::to_string(static_cast<int>(plan.trial));
  for (const Need& need : plan.needs) {
    text += " (" + std::to_string(static_cast<int>(need.kind)) + " " + need.field + " " +
            std::to_string(reinterpret_cast<uintptr_t>(need.list)) + " " +
            std::to_string(static_cast<int>(need.ranks)) + ")";
  }
  return text;
}

// Planning an entry with all its outputs at once gives the plans of
// planning the entry and each output on its own, on rule sets with every
// kind of gate and output.
TEST(EntryPlan, PlanningAllOutputsAtOnceEqualsPlanningEach) {
  size_t entries = 0;
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    testing::RandomRules rules(seed);
    for (const auto& keyed : rules.ruleSet()) {
      for (const TriggerEntry& entry : keyed.second) {
        const EntryTrials trials = PlanEntryAndOutputs(entry);
        ASSERT_EQ(Dump(trials.entry), Dump(PlanEntry(entry))) << "seed " << seed;
        ASSERT_EQ(trials.outputs.size(), entry.outputs.size());
        for (size_t i = 0; i < entry.outputs.size(); ++i) {
          ASSERT_EQ(Dump(trials.outputs[i]), Dump(PlanOutput(entry.outputs[i])))
              << "seed " << seed << ", output " << i;
        }
        ++entries;
      }
    }
  }
  EXPECT_GT(entries, 0u);
}

}  // namespace
}  // namespace kelda
