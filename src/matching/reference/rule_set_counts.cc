/*
 * Plans the entries of each rule and counts the rule once, under the highest Trial found.
 */
#include "matching/reference/rule_set_counts.h"

#include <algorithm>

#include "matching/entry_plan.h"

namespace kelda {

RuleSetCounts CountRules(const RuleSet& ruleSet) {
  RuleSetCounts counts;
  for (const auto& keyed : ruleSet) {
    // A rule without entries stays kNever; one with a kIndexed and a kAlways entry ends as
    // kAlways.
    Trial most = Trial::kNever;  // kNever < kIndexed < kAlways
    for (const TriggerEntry& entry : keyed.second) most = std::max(most, PlanEntry(entry).trial);
    ++counts.rules;
    ++(most == Trial::kAlways    ? counts.alwaysTried
       : most == Trial::kIndexed ? counts.indexed
                                 : counts.neverTried);
  }
  return counts;
}

}  // namespace kelda
