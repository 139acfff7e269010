/*
 * Builds lists, then condition lists that point to them, then rules that point to the condition
 * lists, all drawn from one random engine. Episodes continue the same sequence, so adding,
 * removing or reordering a draw changes everything generated after it for a given seed.
 */
#include "matching/random_rule_set.h"

#include <gtest/gtest.h>

namespace kelda::testing {

using CT = ConditionType;

RandomRules::RandomRules(uint32_t seed) : random_(seed) {
  data_.codeLists["Approach"] = {{"A1", -1}, {"A2", 2}};
  data_.codeLists["Site"] = {{"S1", -1}, {"S2", 1}, {"S3", 3}};
  // Half the lists share the codes of a dictionary, as loaded lists do; the
  // index must treat a code the same in both kinds.
  for (int i = 0; i < 6; ++i) {
    CodeList& list = data_.codeLists["L" + std::to_string(i)];
    for (const char* code : kCodes) {
      if (!Chance(35)) continue;
      const int32_t rank = Pick<int32_t>({-1, 0, 1, 1, 2, 3});
      if (i % 2 == 0) {
        const uint32_t hash = HashCode(code);
        list.insert_or_assign_id(data_.codeDictionary, data_.codeDictionary.Intern(code, hash),
                                 hash, rank);
      } else {
        list[code] = rank;
      }
    }
  }
  EXPECT_TRUE(lookup_.Prepare(data_));
  // Rules keep pointers to these elements, which a deque leaves in place as it grows at the end.
  // One list in five is empty on average.
  for (int i = 0; i < 24; ++i) definitions_.push_back(Conditions(Pick<size_t>({0, 1, 1, 2, 3})));
  const int ruleCount = Below(40) + 1;
  for (int r = 0; r < ruleCount; ++r) {
    // Keys can repeat, and a repeated key adds entries to the rule already there, so ruleCount is
    // only an upper bound and a rule can have more than three entries.
    Rule& rule = ruleSet_["R" + std::to_string(Below(100))];
    const int entries = Below(3) + 1;
    for (int i = 0; i < entries; ++i) {
      TriggerEntry entry;
      entry.gate = Chance(4) ? nullptr : &definitions_[Index(definitions_.size())];
      const int outputs = Below(3) + 1;
      for (int o = 0; o < outputs; ++o) {
        entry.outputs.push_back({kServiceLines[Below(4)], "",
                                 Chance(4) ? nullptr : &definitions_[Index(definitions_.size())]});
      }
      rule.push_back(std::move(entry));
    }
  }
}

FieldRecord RandomRules::Episode() {
  FieldRecord episode;
  for (const char* name :
       {"Diagnosis", "Procedure", "ProcedureOld", "DiagnosisOld", "ServiceLine", "Foo"}) {
    // A skipped field stays absent, which differs from a field that is present with a count of 0.
    if (!Chance(name[0] == 'D' || name[0] == 'P' ? 80 : 25)) continue;
    FieldList& values = episode.TakeList(name);
    const int count = Below(6);
    for (int i = 0; i < count; ++i) values.emplace_back(PickCode());
  }
  for (const char* name : {"SEX", "Age", "DGVP", "Foo"}) {
    if (Chance(70)) episode.SetValue(name, PickCode());
  }
  if (Chance(50)) {
    episode.SetValue("GateTriggerField",
                     Pick<const char*>({"Procedure", "Procedure", "Diagnosis", "", "SEX"}));
  }
  if (Chance(60)) {
    // Drawn independently of the trigger field, so either may be present alone. The texts include
    // unreadable ones and 99999999999, which is too large for 32 bits.
    episode.SetValue("GateTriggerPos",
                     Pick<const char*>({"0", "1", "2", "-1", " 1x", "", "x", "99999999999"}));
  }
  return episode;
}

RuleCondition RandomRules::Condition() {
  RuleCondition condition;
  // Gates of the national rule set mostly test a code field first.
  condition.type = Chance(40) ? CT::DataItemInList : static_cast<CT>(Below(kConditionTypeCount));
  condition.dataItem = Pick<const char*>({"Diagnosis", "Diagnosis", "Procedure", "Procedure",
                                          "ServiceLine", "SEX", "DGVP", "Age", "Foo", "Nope"});
  // The constructor has already created L0 to L5, so this lookup adds no list.
  condition.list = Chance(8) ? nullptr : &data_.codeLists["L" + std::to_string(Below(6))];
  // Both ends are drawn independently, so a window can be reversed, such as 3 to 0, or start
  // before position 1.
  condition.firstPosition = Pick<int32_t>({-1, 0, 1, 1, 2, 3});
  condition.lastPosition = Pick<int32_t>({0, 1, 2, 3, 5, 100, 100});
  condition.threshold = Pick<int16_t>({-1, 0, 1, 1, 2, 3});
  return condition;
}

ConditionList RandomRules::Conditions(size_t count) {
  ConditionList conditions;
  for (size_t i = 0; i < count; ++i) conditions.push_back(Condition());
  return conditions;
}

}  // namespace kelda::testing
