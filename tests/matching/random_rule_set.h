#ifndef KELDA_TESTS_MATCHING_RANDOM_RULE_SET_H_
#define KELDA_TESTS_MATCHING_RANDOM_RULE_SET_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <random>
#include <string>

#include "model/field_record.h"
#include "refdata/reference_data.h"
#include "refdata/rule_tables.h"
#include "rules/code_to_group_lookup.h"

namespace kelda::testing {

// Random rule sets over a small universe of codes, so that gates often meet
// their needs, fields are often missing and triggers often fire. The same
// seed gives the same rule set and the same sequence of episodes.
//
// The code lists ("Approach", "Site", "L0".."L5") live in `data()`; a test
// may add tables of its own there (a mode's rule set, dominance lists) and
// prepare a mode on it. The rule set's conditions belong to this object,
// which must outlive every use of the rule set.
class RandomRules {
 public:
  explicit RandomRules(uint32_t seed);
  RandomRules(const RandomRules&) = delete;
  RandomRules& operator=(const RandomRules&) = delete;

  FieldRecord Episode();

  const RuleSet& ruleSet() const { return ruleSet_; }
  const CodeToGroupLookup& lookup() const { return lookup_; }
  ReferenceData& data() { return data_; }

  // The service-line codes the outputs yield.
  static constexpr const char* kServiceLines[] = {"SL0", "SL1", "SL2", "SL3"};

  int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  bool Chance(int percent) { return Below(100) < percent; }

 private:
  static constexpr const char* kCodes[] = {"X",  "Y",  "Z",  "M",  "D", "A1",
                                           "A2", "S1", "S2", "S3", ""};

  size_t Index(size_t n) { return static_cast<size_t>(Below(static_cast<int>(n))); }
  template <typename T>
  T Pick(std::initializer_list<T> choices) {
    return *(choices.begin() + Below(static_cast<int>(choices.size())));
  }
  std::string PickCode() { return kCodes[Index(std::size(kCodes))]; }

  RuleCondition Condition();
  ConditionList Conditions(size_t count);

  std::mt19937 random_;
  ReferenceData data_;
  CodeToGroupLookup lookup_;
  std::deque<ConditionList> definitions_;
  RuleSet ruleSet_;
};

}  // namespace kelda::testing

#endif  // KELDA_TESTS_MATCHING_RANDOM_RULE_SET_H_
