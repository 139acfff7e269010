// Why skipping is exact. Match tries a rule's entries in order and stops at
// the first that yields an output. An entry leaves no trace and yields
// nothing when its gate is false without side effects, or when its gate is
// free of side effects and every output is false without side effects;
// ConditionNeeds says when that is certain. Dropping such entries from the
// walk changes neither a rule's match nor anything else, so walking only the
// candidate entries, in rule-key and entry order, and leaving a rule at its
// first match, does exactly what the full loop does. Likewise an output that
// is false without side effects can be dropped from its entry's outputs.
//
// Needs are judged on the episode as it is at the start of the pass. During
// the pass the episode changes only by: errors appended (no condition reads
// errors); "ServiceLine" growing (entries with a need on it are always
// tried); "GateTriggerField" and "GateTriggerPos" created as "" when absent.
// A trigger need counts an absent "GateTriggerField" as met, so at the start
// it can only over-select; once the pass has created the field as "", which
// names no field, the entries chosen by trigger needs alone are dropped. So
// a need unmet at the start is still unmet at its entry's turn.
//
// A condition list that is a single DataItemInList on a list field has no
// side effect and holds when a value in its window is in its list. The index
// registered exactly that list's codes for the slot, so the positions at
// which the episode's values met the slot give the same answer; the field
// is not "ServiceLine", so those values do not change during the pass.

#include "rules/rule_set_matcher.h"

#include <algorithm>

#include "model/field_tables.h"
#include "rules/candidate_set.h"
#include "rules/condition_needs.h"
#include "rules/condition_window.h"
#include "rules/slot_positions.h"
#include "rules/trigger_position.h"

namespace kelda {
namespace {

// Never destroyed: threads a host left running may group during exit.
const std::string& kServiceLine = *new std::string("ServiceLine");
const std::string& kGateTriggerField = *new std::string("GateTriggerField");
const std::string& kGateTriggerPos = *new std::string("GateTriggerPos");

void SortUnique(std::vector<uint32_t>& slots) {
  std::sort(slots.begin(), slots.end());
  slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
}

// A need on a field that matching itself changes cannot be judged at the
// start of the pass.
bool Unstable(const Need& need) {
  return need.field == kServiceLine || need.field == kGateTriggerField ||
         need.field == kGateTriggerPos;
}

bool Has(const std::vector<uint64_t>& bits, uint32_t slot) {
  return (bits[slot / 64] >> (slot % 64) & 1) != 0;
}

void Set(std::vector<uint64_t>& bits, uint32_t slot) {
  bits[slot / 64] |= uint64_t{1} << (slot % 64);
}

// One DataItemInList on a list field with a list: its needs are exactly
// that list's codes in that field.
bool IsListedValuesTest(const ConditionList* conditions) {
  if (conditions == nullptr || conditions->size() != 1) return false;
  const RuleCondition& condition = conditions->front();
  return condition.type == ConditionType::DataItemInList && condition.list != nullptr &&
         FieldTypeOf(condition.dataItem) == FieldType::StringArray;
}

// Bits begin..end-1 of a word; end <= 64.
uint64_t BitsBetween(size_t begin, size_t end) {
  const uint64_t below = end >= 64 ? ~uint64_t{0} : (uint64_t{1} << end) - 1;
  return below & ~((uint64_t{1} << begin) - 1);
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
  entries_.clear();
  always_.clear();
  prunableOutputs_.clear();
  listedValues_.clear();
  listFields_.clear();
  valueFields_.clear();
  counts_ = Counts{};
}

RuleSetMatcher::ListFieldIndex& RuleSetMatcher::ListIndexOf(const std::string& field) {
  for (ListFieldIndex& index : listFields_) {
    if (index.field == field) return index;
  }
  listFields_.push_back(ListFieldIndex{field, {}, {}, {}, {}, {}, {}});
  return listFields_.back();
}

RuleSetMatcher::ValueFieldIndex& RuleSetMatcher::ValueIndexOf(const std::string& field) {
  for (ValueFieldIndex& index : valueFields_) {
    if (index.field == field) return index;
  }
  valueFields_.push_back(ValueFieldIndex{field, {}, {}});
  return valueFields_.back();
}

void RuleSetMatcher::Register(const Need& need, uint32_t slot) {
  auto addCodes = [&](CodeIndex& byCode) {
    for (const auto& code : *need.list) {
      if (RankPasses(need.ranks, code.second)) byCode.Add(code.first, slot);
    }
  };
  switch (need.kind) {
    case NeedKind::kListCode:
      addCodes(ListIndexOf(need.field).byCode);
      break;
    case NeedKind::kValueCode: {
      ValueFieldIndex& index = ValueIndexOf(need.field);
      addCodes(index.byCode);
      index.whenAbsent.push_back(slot);
      break;
    }
    case NeedKind::kListPresent:
      ListIndexOf(need.field).whenPresent.push_back(slot);
      break;
    case NeedKind::kListAbsent:
      ListIndexOf(need.field).whenAbsent.push_back(slot);
      break;
    case NeedKind::kTrigger: {
      ListFieldIndex& index = ListIndexOf(need.field);
      index.byTrigger.push_back(slot);
      addCodes(index.byTriggerCode);
      break;
    }
  }
}

void RuleSetMatcher::Prepare(const RuleSet& ruleSet, const CodeToGroupLookup& lookup) {
  Reset();
  lookup_ = &lookup;
  for (const auto& keyed : ruleSet) {
    const uint32_t rule = static_cast<uint32_t>(rules_.size());
    rules_.push_back(&keyed.second);
    for (const TriggerEntry& entry : keyed.second) entries_.push_back(EntryInfo{rule, &entry, 0});
  }
  uint32_t slots = static_cast<uint32_t>(entries_.size());
  for (EntryInfo& info : entries_) {
    info.firstOutput = slots;
    slots += static_cast<uint32_t>(info.entry->outputs.size());
  }
  always_.assign((slots + 63) / 64, 0);
  prunableOutputs_.assign(always_.size(), 0);
  listedValues_.assign(always_.size(), 0);
  counts_.rules = rules_.size();

  // Rule by rule: 0 never tried, 1 indexed, 2 always tried.
  std::vector<int> ruleClass(rules_.size(), 0);
  for (uint32_t entry = 0; entry < entries_.size(); ++entry) {
    const ConditionNeeds needs = NeedsOfEntry(*entries_[entry].entry);
    int& rule = ruleClass[entries_[entry].rule];
    if (needs.unconditional || std::any_of(needs.needs.begin(), needs.needs.end(), Unstable)) {
      Set(always_, entry);
      rule = 2;
    } else if (!needs.needs.empty()) {
      for (const Need& need : needs.needs) Register(need, entry);
      rule = std::max(rule, 1);
      if (IsListedValuesTest(entries_[entry].entry->gate)) Set(listedValues_, entry);
    }
    // Outputs are indexed only when their needs are on list fields: a test
    // of a single field costs one lookup when tried, less than indexing it
    // for every episode. Trigger needs would need judging again during the
    // pass, so those outputs are tried too.
    uint32_t slot = entries_[entry].firstOutput;
    for (const RuleOutput& output : entries_[entry].entry->outputs) {
      const ConditionNeeds own = NeedsOf(output.conditions);
      const bool prunable =
          !own.unconditional && std::none_of(own.needs.begin(), own.needs.end(), [](const Need& n) {
            return Unstable(n) || n.kind == NeedKind::kTrigger || n.kind == NeedKind::kValueCode;
          });
      if (prunable) {
        Set(prunableOutputs_, slot);
        for (const Need& need : own.needs) Register(need, slot);
        if (IsListedValuesTest(output.conditions)) Set(listedValues_, slot);
      }
      ++slot;
    }
  }
  for (int rule : ruleClass) {
    ++(rule == 2 ? counts_.alwaysTried : rule == 1 ? counts_.indexed : counts_.neverTried);
  }

  for (ListFieldIndex& index : listFields_) {
    index.byCode.Finish();
    SortUnique(index.whenPresent);
    SortUnique(index.whenAbsent);
    SortUnique(index.byTrigger);
    index.byTriggerWords.assign(index.byTrigger.empty() ? 0 : (entries_.size() + 63) / 64, 0);
    for (uint32_t entry : index.byTrigger) Set(index.byTriggerWords, entry);
    index.byTriggerCode.Finish();
  }
  for (ValueFieldIndex& index : valueFields_) {
    index.byCode.Finish();
    SortUnique(index.whenAbsent);
  }
}

bool RuleSetMatcher::Holds(FieldRecord& episode, const ConditionList* conditions, uint32_t slot,
                           const SlotPositions& positions) const {
  if (!positions.complete() || !Has(listedValues_, slot)) {
    return lookup_->Evaluate(episode, conditions);
  }
  // Bits exist only below the field's length, so clipping the window at 64
  // instead of at that length changes nothing.
  const ConditionWindow window(conditions->front(), 64);
  return (positions.Of(slot) & BitsBetween(window.begin, window.end)) != 0;
}

const RuleOutput* RuleSetMatcher::TryEntry(FieldRecord& episode, const EntryInfo& info,
                                           const CandidateSet& chosen,
                                           const SlotPositions& positions) const {
  if (!Holds(episode, info.entry->gate, static_cast<uint32_t>(&info - entries_.data()),
             positions)) {
    return nullptr;
  }
  uint32_t slot = info.firstOutput;
  for (const RuleOutput& output : info.entry->outputs) {
    const uint32_t own = slot++;
    if (Has(prunableOutputs_, own) && !chosen.Has(own)) continue;
    if (Holds(episode, output.conditions, own, positions)) return &output;
  }
  return nullptr;
}

void RuleSetMatcher::AppendMatches(FieldRecord& episode) const {
  if (lookup_ == nullptr) return;
  CandidateSet chosen(always_);
  // Entries chosen only because "GateTriggerField" is absent: they stay
  // candidates until the pass creates the field.
  const size_t entryWords = (entries_.size() + 63) / 64;  // outputs follow the entries
  CandidateSet whileNoTrigger(entryWords);
  const std::string* triggerField = episode.FindValue(kGateTriggerField);
  const std::string* triggerPos = episode.FindValue(kGateTriggerPos);
  int32_t trigger = 0;
  const bool positionUsable = triggerPos != nullptr && ReadTriggerPosition(*triggerPos, &trigger) ==
                                                           TriggerPositionStatus::kRead;
  SlotPositions positions;
  auto addByCode = [&](const CodeIndex& byCode, const std::vector<std::string>& values) {
    for (size_t position = 0; position < values.size(); ++position) {
      for (uint32_t slot : byCode.Find(values[position])) {
        chosen.Add(slot);
        if (Has(listedValues_, slot)) positions.Add(slot, position);
      }
    }
  };
  for (const ListFieldIndex& index : listFields_) {
    const std::vector<std::string>* values = episode.FindList(index.field);
    if (values == nullptr) {
      chosen.Add(index.whenAbsent);
      continue;
    }
    chosen.Add(index.whenPresent);
    if (values->size() > 64) positions.GiveUp();
    addByCode(index.byCode, *values);
    if (triggerField == nullptr) {
      whileNoTrigger.AddAll(index.byTriggerWords);
    } else if (*triggerField == index.field) {
      if (positionUsable) {
        addByCode(index.byTriggerCode, *values);
      } else {
        chosen.Add(index.byTrigger);
      }
    }
  }
  for (const ValueFieldIndex& index : valueFields_) {
    const std::string* value = episode.FindValue(index.field);
    if (value == nullptr) {
      chosen.Add(index.whenAbsent);
      continue;
    }
    for (uint32_t slot : index.byCode.Find(*value)) chosen.Add(slot);
  }

  // Values change only by creating the trigger fields, so a change of count
  // tells that "GateTriggerField" may exist now.
  bool noTrigger = triggerField == nullptr;
  size_t valueCount = episode.values.size();
  uint32_t matchedRule = UINT32_MAX;  // Match tries no further entry of this rule
  for (size_t word = 0; word < entryWords; ++word) {
    uint64_t bits = chosen.word(word) | (noTrigger ? whileNoTrigger.word(word) : 0);
    for (; bits != 0; bits &= bits - 1) {
      const uint32_t index = CandidateSet::IndexOf(word, bits);
      if (index >= entries_.size()) break;
      if (!noTrigger && !chosen.Has(index)) continue;
      const EntryInfo& info = entries_[index];
      if (info.rule == matchedRule) continue;
      if (const RuleOutput* output = TryEntry(episode, info, chosen, positions)) {
        episode.lists[kServiceLine].push_back(output->code);
        matchedRule = info.rule;
      }
      if (noTrigger && episode.values.size() != valueCount) {
        valueCount = episode.values.size();
        noTrigger = episode.FindValue(kGateTriggerField) == nullptr;
      }
    }
  }
}

void RuleSetMatcher::AppendMatchesOfEveryRule(FieldRecord& episode) const {
  if (lookup_ == nullptr) return;
  for (const Rule* rule : rules_) {
    const RuleMatch match = lookup_->Match(episode, *rule);
    if (match.matched()) episode.lists[kServiceLine].push_back(match.output->code);
  }
}

}  // namespace kelda
