// Why skipping is exact. During one episode's pass the only changes to the
// episode are: errors appended (no condition reads errors), "ServiceLine"
// growing (gates whose filter reads "ServiceLine" are never indexed), and
// "GateTriggerField"/"GateTriggerPos" created as "" (only trigger filters
// read "GateTriggerField", and only while it is absent can it change; an
// absent field counts as a possible match). So a need found unmet from the
// episode as it is at the start stays unmet when its rule's turn comes, and
// the skipped rule would have matched nothing and changed nothing. The
// candidates are then matched in key order exactly as the full loop does.

#include "rules/rule_set_matcher.h"

#include <algorithm>

#include "rules/gate_filter.h"
#include "rules/rule_candidates.h"

namespace kelda {
namespace {

const std::string kServiceLine = "ServiceLine";
const std::string kGateTriggerField = "GateTriggerField";

void SortUnique(std::vector<uint32_t>& rules) {
  std::sort(rules.begin(), rules.end());
  rules.erase(std::unique(rules.begin(), rules.end()), rules.end());
}

// Filters that read the list this matcher appends to cannot be judged from
// the episode's state at the start.
bool ReadsServiceLine(const GateFilter& filter) {
  return filter.field == kServiceLine ||
         (filter.orOldField && filter.field + "Old" == kServiceLine);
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
  listFields_.push_back(ListFieldIndex{field, {}, {}, {}});
  return listFields_.back();
}

RuleSetMatcher::ValueFieldIndex& RuleSetMatcher::ValueIndexOf(const std::string& field) {
  for (ValueFieldIndex& index : valueFields_) {
    if (index.field == field) return index;
  }
  valueFields_.push_back(ValueFieldIndex{field, {}, {}});
  return valueFields_.back();
}

void RuleSetMatcher::Register(const GateFilter& filter, uint32_t rule) {
  switch (filter.need) {
    case GateNeed::kListCode:
      for (const std::string& field :
           filter.orOldField ? std::vector<std::string>{filter.field, filter.field + "Old"}
                             : std::vector<std::string>{filter.field}) {
        ListFieldIndex& index = ListIndexOf(field);
        for (const auto& code : *filter.list) index.byCode[code.first].push_back(rule);
      }
      break;
    case GateNeed::kValueCode: {
      ValueFieldIndex& index = ValueIndexOf(filter.field);
      for (const auto& code : *filter.list) index.byCode[code.first].push_back(rule);
      index.whenAbsent.push_back(rule);
      break;
    }
    case GateNeed::kListPresent:
      ListIndexOf(filter.field).whenPresent.push_back(rule);
      break;
    case GateNeed::kTrigger:
      ListIndexOf(filter.field).whenTriggerMayName.push_back(rule);
      break;
    case GateNeed::kNothing:
    case GateNeed::kImpossible:
      break;
  }
}

void RuleSetMatcher::Prepare(const RuleSet& ruleSet, const CodeToGroupLookup& lookup) {
  Reset();
  lookup_ = &lookup;
  for (const auto& keyed : ruleSet) rules_.push_back(&keyed.second);
  always_.assign((rules_.size() + 63) / 64, 0);
  counts_.rules = rules_.size();

  std::vector<GateFilter> filters;
  for (uint32_t rule = 0; rule < rules_.size(); ++rule) {
    filters.clear();
    bool always = false;
    for (const TriggerEntry& entry : *rules_[rule]) {
      GateFilter filter = FilterOfGate(entry.gate);
      if (filter.need == GateNeed::kImpossible) continue;
      if (filter.need == GateNeed::kNothing || ReadsServiceLine(filter)) {
        always = true;
        break;
      }
      filters.push_back(std::move(filter));
    }
    if (always) {
      always_[rule / 64] |= uint64_t{1} << (rule % 64);
      ++counts_.alwaysMatched;
    } else if (filters.empty()) {
      ++counts_.neverMatched;
    } else {
      for (const GateFilter& filter : filters) Register(filter, rule);
      ++counts_.indexed;
    }
  }

  for (ListFieldIndex& index : listFields_) {
    for (auto& code : index.byCode) SortUnique(code.second);
    SortUnique(index.whenPresent);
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
    if (values == nullptr) continue;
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
