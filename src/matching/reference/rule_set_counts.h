#ifndef KELDA_MATCHING_REFERENCE_RULE_SET_COUNTS_H_
#define KELDA_MATCHING_REFERENCE_RULE_SET_COUNTS_H_

#include <cstddef>

#include "refdata/rule_tables.h"

namespace kelda {

// How RuleSetMatcher treats the rules of a set, rule by rule: by its entry
// tried most often (PlanEntry). For tests and benchmarks.
struct RuleSetCounts {
  size_t rules = 0;
  size_t alwaysTried = 0;  // some entry is tried for every episode
  size_t neverTried = 0;   // no entry can ever match
  size_t indexed = 0;      // tried only when an episode meets a need
};

RuleSetCounts CountRules(const RuleSet& ruleSet);

}  // namespace kelda

#endif  // KELDA_MATCHING_REFERENCE_RULE_SET_COUNTS_H_
