// Why skipping is exact. An entry leaves no trace and yields nothing when
// its gate is false without side effects, or when its gate is free of side
// effects and every output is false without side effects; ConditionNeeds
// says when that is certain. A rule all of whose entries are so is exactly a
// rule that Match would report unmatched, with nothing changed.
//
// The needs are judged once, on the episode as it is at the start of the
// pass. During the pass the episode changes only by: errors appended (no
// condition reads errors); "ServiceLine" growing (rules with a need on
// "ServiceLine" are matched for every episode); "GateTriggerField" and
// "GateTriggerPos" created as "" (a trigger need counts an absent field as
// met, and only an absent field can change). So a need unmet at the start is
// still unmet at its rule's turn. The candidates are matched in key order,
// exactly as the full loop does, so errors, taken fields and a
// TriggerPositionError come in the same order and at the same point.

#include "rules/rule_set_matcher.h"

#include <algorithm>

#include "rules/condition_needs.h"
#include "rules/rule_candidates.h"

namespace kelda {
namespace {

const std::string kServiceLine = "ServiceLine";
const std::string kGateTriggerField = "GateTriggerField";
const std::string kGateTriggerPos = "GateTriggerPos";

void SortUnique(std::vector<uint32_t>& rules) {
  std::sort(rules.begin(), rules.end());
  rules.erase(std::unique(rules.begin(), rules.end()), rules.end());
}

// A need on a field that matching itself changes cannot be judged at the
// start of the pass.
bool Unstable(const Need& need) {
  return need.field == kServiceLine || need.field == kGateTriggerField ||
         need.field == kGateTriggerPos;
}

// The needs of one entry, or unconditional.
ConditionNeeds NeedsOfEntry(const TriggerEntry& entry) {
  ConditionNeeds gate = NeedsOf(entry.gate);
  if (!gate.unconditional || !gate.sideEffectFree) return gate;
  // The gate holds or fails without a trace: the outputs decide.
  ConditionNeeds outputs;
  for (const RuleOutput& output : entry.outputs) {
    ConditionNeeds own = NeedsOf(output.conditions);
    if (own.unconditional) return own;
    for (Need& need : own.needs) outputs.needs.push_back(std::move(need));
  }
  return outputs;
}

}  // namespace

void RuleSetMatcher::Reset() {
  lookup_ = nullptr;
  rules_.clear();
  always_.clear();
  listFields_.clear();
  valueFields_.clear();
  counts_ = Counts{};
}

RuleSetMatcher::ListFieldIndex& RuleSetMatcher::ListIndexOf(const std::string& field) {
  for (ListFieldIndex& index : listFields_) {
    if (index.field == field) return index;
  }
  listFields_.push_back(ListFieldIndex{field, {}, {}, {}, {}});
  return listFields_.back();
}

RuleSetMatcher::ValueFieldIndex& RuleSetMatcher::ValueIndexOf(const std::string& field) {
  for (ValueFieldIndex& index : valueFields_) {
    if (index.field == field) return index;
  }
  valueFields_.push_back(ValueFieldIndex{field, {}, {}});
  return valueFields_.back();
}

void RuleSetMatcher::Register(const Need& need, uint32_t rule) {
  switch (need.kind) {
    case NeedKind::kListCode: {
      ListFieldIndex& index = ListIndexOf(need.field);
      for (const auto& code : *need.list) index.byCode[code.first].push_back(rule);
      break;
    }
    case NeedKind::kValueCode: {
      ValueFieldIndex& index = ValueIndexOf(need.field);
      for (const auto& code : *need.list) index.byCode[code.first].push_back(rule);
      index.whenAbsent.push_back(rule);
      break;
    }
    case NeedKind::kListPresent:
      ListIndexOf(need.field).whenPresent.push_back(rule);
      break;
    case NeedKind::kListAbsent:
      ListIndexOf(need.field).whenAbsent.push_back(rule);
      break;
    case NeedKind::kTrigger:
      ListIndexOf(need.field).whenTriggerMayName.push_back(rule);
      break;
  }
}

void RuleSetMatcher::Prepare(const RuleSet& ruleSet, const CodeToGroupLookup& lookup) {
  Reset();
  lookup_ = &lookup;
  for (const auto& keyed : ruleSet) rules_.push_back(&keyed.second);
  always_.assign((rules_.size() + 63) / 64, 0);
  counts_.rules = rules_.size();

  std::vector<Need> needs;
  for (uint32_t rule = 0; rule < rules_.size(); ++rule) {
    needs.clear();
    bool always = false;
    for (const TriggerEntry& entry : *rules_[rule]) {
      ConditionNeeds own = NeedsOfEntry(entry);
      always = own.unconditional || std::any_of(own.needs.begin(), own.needs.end(), Unstable);
      if (always) break;
      for (Need& need : own.needs) needs.push_back(std::move(need));
    }
    if (always) {
      always_[rule / 64] |= uint64_t{1} << (rule % 64);
      ++counts_.alwaysMatched;
    } else if (needs.empty()) {
      ++counts_.neverMatched;
    } else {
      for (const Need& need : needs) Register(need, rule);
      ++counts_.indexed;
    }
  }

  for (ListFieldIndex& index : listFields_) {
    for (auto& code : index.byCode) SortUnique(code.second);
    SortUnique(index.whenPresent);
    SortUnique(index.whenAbsent);
    SortUnique(index.whenTriggerMayName);
  }
  for (ValueFieldIndex& index : valueFields_) {
    for (auto& code : index.byCode) SortUnique(code.second);
    SortUnique(index.whenAbsent);
  }
}

void RuleSetMatcher::AppendMatch(FieldRecord& episode, const Rule& rule) const {
  const RuleMatch match = lookup_->Match(episode, rule);
  if (match.matched()) episode.lists[kServiceLine].push_back(match.output->code);
}

void RuleSetMatcher::AppendMatches(FieldRecord& episode) const {
  if (lookup_ == nullptr) return;
  RuleCandidates candidates(always_);
  const std::string* triggerField = episode.FindValue(kGateTriggerField);
  for (const ListFieldIndex& index : listFields_) {
    const std::vector<std::string>* values = episode.FindList(index.field);
    if (values == nullptr) {
      candidates.Add(index.whenAbsent);
      continue;
    }
    candidates.Add(index.whenPresent);
    if (triggerField == nullptr || *triggerField == index.field) {
      candidates.Add(index.whenTriggerMayName);
    }
    if (index.byCode.empty()) continue;
    for (const std::string& value : *values) {
      auto it = index.byCode.find(value);
      if (it != index.byCode.end()) candidates.Add(it->second);
    }
  }
  for (const ValueFieldIndex& index : valueFields_) {
    const std::string* value = episode.FindValue(index.field);
    if (value == nullptr) {
      candidates.Add(index.whenAbsent);
      continue;
    }
    auto it = index.byCode.find(*value);
    if (it != index.byCode.end()) candidates.Add(it->second);
  }
  candidates.ForEach([&](uint32_t rule) { AppendMatch(episode, *rules_[rule]); });
}

void RuleSetMatcher::AppendMatchesOfEveryRule(FieldRecord& episode) const {
  if (lookup_ == nullptr) return;
  for (const Rule* rule : rules_) AppendMatch(episode, *rule);
}

}  // namespace kelda
