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
// tried); "GateTriggerField" and "GateTriggerPos" created as "" when absent
// (PassInvariantCheck asserts this in debug builds). A trigger need counts
// an absent "GateTriggerField" as met, so at the start it can only
// over-select; once the pass has created the field as "", which names no
// field, the entries chosen by trigger needs alone are dropped. So a need
// unmet at the start is still unmet at its entry's turn.
//
// A condition list that is a single DataItemInList on a list field has no
// side effect and holds when a value in its window is in its list. The index
// registered exactly that list's codes for the slot, so the positions at
// which the episode's values met the slot give the same answer; the field
// is not "ServiceLine", so those values do not change during the pass.
//
// A stopped evaluation (EvaluationContext) makes every later one false
// without a trace, so the walk ends at once where the full loop would only
// run out.

#include "matching/rule_set_matcher.h"

#include <algorithm>
#include <map>

#include "matching/candidate_set.h"
#include "matching/condition_needs.h"
#include "matching/entry_plan.h"
#include "matching/entry_set_union.h"
#include "matching/pass_invariant.h"
#include "matching/slot_positions.h"
#include "model/field_id.h"
#include "model/field_names.h"
#include "model/field_tables.h"
#include "rules/condition_window.h"
#include "rules/trigger_position.h"

namespace kelda {

// Starts empty: the entries tried for every episode are read from always_,
// not copied in, so a pass costs what it touches.
struct RuleSetMatcher::Candidates {
  Candidates(size_t slotWords, size_t listFields)
      : chosen(slotWords), whileNoTrigger(listFields), whileNoTriggerInUse(listFields) {}

  CandidateSet chosen;
  // Entries chosen only because "GateTriggerField" is absent: they stay
  // candidates until the pass creates the field. The entry sets of the list
  // fields present (ListFieldIndex::byTriggerWords), not copied.
  EntrySetUnion whileNoTrigger;
  EntrySetUnion whileNoTriggerInUse;  // their words that are not 0 (ListFieldIndex::byTriggerInUse)
  SlotPositions positions;
};

namespace {

using field_names::kGateTriggerField;
using field_names::kGateTriggerPos;
using field_names::kServiceLine;

void SortUnique(std::vector<uint32_t>& slots) {
  std::sort(slots.begin(), slots.end());
  slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
}

bool Has(const std::vector<uint64_t>& bits, uint32_t slot) {
  return (bits[slot / 64] >> (slot % 64) & 1) != 0;
}

void Set(std::vector<uint64_t>& bits, uint32_t slot) {
  bits[slot / 64] |= uint64_t{1} << (slot % 64);
}

size_t WordsFor(size_t slots) { return (slots + 63) / 64; }

// A bit per word of `words` that is not 0.
std::vector<uint64_t> WordsInUse(const std::vector<uint64_t>& words) {
  std::vector<uint64_t> inUse(WordsFor(words.size()), 0);
  for (size_t w = 0; w < words.size(); ++w) {
    if (words[w] != 0) inUse[w / 64] |= uint64_t{1} << (w % 64);
  }
  return inUse;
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

}  // namespace

void RuleSetMatcher::Reset() {
  lookup_ = nullptr;
  entries_.clear();
  outputTests_.clear();
  serviceLineCodes_.clear();
  always_.clear();
  alwaysInUse_.clear();
  prunableOutputs_.clear();
  listedValues_.clear();
  listFields_.clear();
  valueFields_.clear();
}

RuleSetMatcher::ListFieldIndex& RuleSetMatcher::ListIndexOf(const std::string& field) {
  for (ListFieldIndex& index : listFields_) {
    if (index.field == field) return index;
  }
  ListFieldIndex& index = listFields_.emplace_back();
  index.field = field;
  index.known = FindFieldId(field, &index.id);
  return index;
}

RuleSetMatcher::ValueFieldIndex& RuleSetMatcher::ValueIndexOf(const std::string& field) {
  for (ValueFieldIndex& index : valueFields_) {
    if (index.field == field) return index;
  }
  ValueFieldIndex& index = valueFields_.emplace_back();
  index.field = field;
  index.known = FindFieldId(field, &index.id);
  return index;
}

void RuleSetMatcher::Register(const Need& need, uint32_t slot) {
  switch (need.kind) {
    case NeedKind::kListCode:
      ListIndexOf(need.field).byCode.Add(*need.list, need.ranks, slot);
      break;
    case NeedKind::kValueCode: {
      ValueFieldIndex& index = ValueIndexOf(need.field);
      index.byCode.Add(*need.list, need.ranks, slot);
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
      index.byTriggerCode.Add(*need.list, need.ranks, slot);
      break;
    }
  }
}

void RuleSetMatcher::Prepare(const RuleSet& ruleSet, const CodeToGroupLookup& lookup) {
  Reset();
  lookup_ = &lookup;
  std::vector<const TriggerEntry*> triggers;
  const uint32_t slots = LayOutSlots(ruleSet, triggers);
  outputTests_.assign(slots - entries_.size(), SlotTest{});
  always_.assign(WordsFor(slots), 0);
  prunableOutputs_.assign(always_.size(), 0);
  listedValues_.assign(always_.size(), 0);
  for (uint32_t entry = 0; entry < entries_.size(); ++entry) PlanSlotsOf(entry, *triggers[entry]);
  std::map<std::string_view, uint32_t> codeIndex;
  for (uint32_t entry = 0; entry < entries_.size(); ++entry) {
    const EntryInfo& info = entries_[entry];
    for (uint32_t output = 0; output < info.outputCount; ++output) {
      const std::string& code = triggers[entry]->outputs[output].code;
      const auto found = codeIndex.try_emplace(code, static_cast<uint32_t>(codeIndex.size()));
      if (found.second) serviceLineCodes_.push_back(code);
      outputTests_[info.firstOutput + output - entries_.size()].code = found.first->second;
    }
  }
  alwaysInUse_ = WordsInUse(always_);
  FinishIndexes();
}

uint32_t RuleSetMatcher::LayOutSlots(const RuleSet& ruleSet,
                                     std::vector<const TriggerEntry*>& triggers) {
  for (const auto& keyed : ruleSet) {
    const uint32_t nextRule = static_cast<uint32_t>(entries_.size() + keyed.second.size());
    for (const TriggerEntry& entry : keyed.second) {
      entries_.push_back(
          EntryInfo{SlotTest{}, 0, static_cast<uint32_t>(entry.outputs.size()), nextRule});
      triggers.push_back(&entry);
    }
  }
  uint32_t slots = static_cast<uint32_t>(entries_.size());
  for (EntryInfo& info : entries_) {
    info.firstOutput = slots;
    slots += info.outputCount;
  }
  return slots;
}

void RuleSetMatcher::PlanSlotsOf(uint32_t entry, const TriggerEntry& trigger) {
  const EntryTrials trials = PlanEntryAndOutputs(trigger);
  const TrialPlan& plan = trials.entry;
  if (plan.trial == Trial::kAlways) {
    Set(always_, entry);
  } else if (plan.trial == Trial::kIndexed) {
    for (const Need& need : plan.needs) Register(need, entry);
    if (IsListedValuesTest(trigger.gate)) Set(listedValues_, entry);
  }
  entries_[entry].gate = TestOf(trigger.gate, Has(listedValues_, entry));
  uint32_t slot = entries_[entry].firstOutput;
  for (size_t i = 0; i < trigger.outputs.size(); ++i) {
    const RuleOutput& output = trigger.outputs[i];
    const TrialPlan& own = trials.outputs[i];
    if (own.trial != Trial::kAlways) {
      Set(prunableOutputs_, slot);
      for (const Need& need : own.needs) Register(need, slot);
      if (IsListedValuesTest(output.conditions)) Set(listedValues_, slot);
    }
    outputTests_[slot - entries_.size()] = TestOf(output.conditions, Has(listedValues_, slot));
    ++slot;
  }
}

// Mirrors CodeToGroupLookup::Evaluate for the lists it resolves: a typed
// field name is always a known field.
RuleSetMatcher::SlotTest RuleSetMatcher::TestOf(const ConditionList* conditions,
                                                bool listedValues) {
  SlotTest test;
  test.conditions = conditions;
  if (conditions == nullptr || conditions->size() != 1) return test;
  const RuleCondition& condition = conditions->front();
  if (condition.type == ConditionType::True) {
    test.kind = TestKind::kTrue;
    return test;
  }
  if (condition.type != ConditionType::DataItemInList || condition.list == nullptr ||
      !FindFieldId(condition.dataItem, &test.field)) {
    return test;
  }
  switch (FieldTypeOf(condition.dataItem)) {
    case FieldType::String:
      test.kind = TestKind::kValueInList;
      break;
    case FieldType::StringArray:
      test.kind = listedValues ? TestKind::kListedValues : TestKind::kListInWindow;
      break;
    case FieldType::None:
      return test;
  }
  test.firstPosition = condition.firstPosition;
  test.lastPosition = condition.lastPosition;
  test.list = condition.list;
  return test;
}

void RuleSetMatcher::FinishIndexes() {
  for (ListFieldIndex& index : listFields_) {
    index.byCode.Finish();
    SortUnique(index.whenPresent);
    SortUnique(index.whenAbsent);
    SortUnique(index.byTrigger);
    index.byTriggerWords.assign(index.byTrigger.empty() ? 0 : WordsFor(entries_.size()), 0);
    for (uint32_t entry : index.byTrigger) Set(index.byTriggerWords, entry);
    index.byTriggerInUse = WordsInUse(index.byTriggerWords);
    index.byTriggerCode.Finish();
  }
  for (ValueFieldIndex& index : valueFields_) {
    index.byCode.Finish();
    SortUnique(index.whenAbsent);
  }
}

size_t RuleSetMatcher::indexPairs() const {
  size_t pairs = 0;
  for (const ListFieldIndex& index : listFields_) {
    pairs += index.byCode.pairs() + index.byTriggerCode.pairs();
  }
  for (const ValueFieldIndex& index : valueFields_) pairs += index.byCode.pairs();
  return pairs;
}

void RuleSetMatcher::AppendMatches(FieldRecord& episode, EvaluationContext& context) const {
  if (lookup_ == nullptr || context.stopped()) return;
  Candidates candidates(always_.size(), listFields_.size());
  ChooseCandidates(episode, candidates);
  WalkCandidates(episode, candidates, context);
}

void RuleSetMatcher::ChooseCandidates(const FieldRecord& episode, Candidates& candidates) const {
  CandidateSet& chosen = candidates.chosen;
  const FieldValue* triggerField = episode.FindValue(FieldId::kGateTriggerField);
  const FieldValue* triggerPos = episode.FindValue(FieldId::kGateTriggerPos);
  int32_t trigger = 0;
  const bool positionUsable =
      triggerPos != nullptr &&
      ReadTriggerPosition(triggerPos->c_str(), &trigger) == TriggerPositionStatus::kRead;
  auto addByCode = [&](const CodeIndex& byCode, const FieldList& field) {
    for (size_t position = 0; position < field.size(); ++position) {
      byCode.ForEachSlot(field[position], [&](uint32_t slot) {
        chosen.Add(slot);
        if (Has(listedValues_, slot)) candidates.positions.Add(slot, position);
      });
    }
  };
  for (const ListFieldIndex& index : listFields_) {
    const FieldList* field =
        index.known ? episode.FindList(index.id) : episode.FindList(index.field);
    if (field == nullptr) {
      chosen.Add(index.whenAbsent);
      continue;
    }
    chosen.Add(index.whenPresent);
    if (field->size() > 64) candidates.positions.GiveUp();
    addByCode(index.byCode, *field);
    if (triggerField == nullptr) {
      if (!index.byTriggerWords.empty()) {
        candidates.whileNoTrigger.Add(&index.byTriggerWords);
        candidates.whileNoTriggerInUse.Add(&index.byTriggerInUse);
      }
    } else if (std::string_view(*triggerField) == index.field) {
      if (positionUsable) {
        addByCode(index.byTriggerCode, *field);
      } else {
        chosen.Add(index.byTrigger);
      }
    }
  }
  for (const ValueFieldIndex& index : valueFields_) {
    const FieldValue* value =
        index.known ? episode.FindValue(index.id) : episode.FindValue(index.field);
    if (value == nullptr) {
      chosen.Add(index.whenAbsent);
      continue;
    }
    index.byCode.ForEachSlot(*value, [&](uint32_t slot) { chosen.Add(slot); });
  }
}

void RuleSetMatcher::WalkCandidates(FieldRecord& episode, const Candidates& candidates,
                                    EvaluationContext& context) const {
  const PassInvariantCheck invariant(episode);
  const CandidateSet& chosen = candidates.chosen;
  // Values change only by creating the trigger fields, so a change of count
  // tells that "GateTriggerField" may exist now.
  bool noTrigger = episode.FindValue(FieldId::kGateTriggerField) == nullptr;
  size_t valueCount = episode.valueCount();
  uint32_t skipUntil = 0;  // Match tries no further entry of a rule that matched
  const size_t entryWords = WordsFor(entries_.size());  // outputs follow the entries
  // Only the words that may hold a candidate are read: a bit per word says
  // which, for each source of candidates.
  for (size_t group = 0; group * 64 < entryWords; ++group) {
    uint64_t words = alwaysInUse_[group] | chosen.wordsInUse(group) |
                     (noTrigger ? candidates.whileNoTriggerInUse.word(group) : 0);
    for (; words != 0; words &= words - 1) {
      const size_t word = CandidateSet::IndexOf(group, words);
      if (word >= entryWords) break;
      const uint64_t chosenBits = always_[word] | chosen.word(word);
      uint64_t bits = chosenBits | (noTrigger ? candidates.whileNoTrigger.word(word) : 0);
      for (; bits != 0; bits &= bits - 1) {
        const uint32_t index = CandidateSet::IndexOf(word, bits);
        if (index >= entries_.size()) break;
        if (!noTrigger && (chosenBits >> (index % 64) & 1) == 0) continue;
        if (index < skipUntil) continue;
        const uint32_t output = TryEntry(episode, index, candidates, context);
        if (output != kNoOutput) {
          episode.AppendToList(FieldId::kServiceLine, serviceLineCodes_[OutputTest(output).code]);
          skipUntil = entries_[index].nextRule;
        }
        invariant.Check(episode);
        if (context.stopped()) return;
        if (noTrigger && episode.valueCount() != valueCount) {
          valueCount = episode.valueCount();
          noTrigger = episode.FindValue(FieldId::kGateTriggerField) == nullptr;
        }
      }
    }
  }
}

uint32_t RuleSetMatcher::TryEntry(FieldRecord& episode, uint32_t entry,
                                  const Candidates& candidates, EvaluationContext& context) const {
  const EntryInfo& info = entries_[entry];
  if (!Holds(episode, info.gate, entry, candidates, context)) return kNoOutput;
  const uint32_t end = info.firstOutput + info.outputCount;
  for (uint32_t slot = info.firstOutput; slot < end; ++slot) {
    if (Has(prunableOutputs_, slot) && !candidates.chosen.Has(slot)) continue;
    if (Holds(episode, OutputTest(slot), slot, candidates, context)) return slot;
  }
  return kNoOutput;
}

bool RuleSetMatcher::Holds(FieldRecord& episode, const SlotTest& test, uint32_t slot,
                           const Candidates& candidates, EvaluationContext& context) const {
  switch (test.kind) {
    case TestKind::kEvaluate:
      break;
    case TestKind::kTrue:
      return !context.stopped();
    case TestKind::kValueInList: {
      if (context.stopped()) return false;
      const FieldValue* value = episode.FindValue(test.field);
      if (value == nullptr) break;  // the lookup attaches the error
      return InList(*test.list, *value);
    }
    case TestKind::kListedValues:
      if (candidates.positions.complete()) {
        if (context.stopped()) return false;
        // Bits exist only below the field's length, so clipping the window
        // at 64 instead of at that length changes nothing.
        const ConditionWindow window(test.firstPosition, test.lastPosition, 64);
        return (candidates.positions.Of(slot) & BitsBetween(window.begin, window.end)) != 0;
      }
      [[fallthrough]];
    case TestKind::kListInWindow: {
      if (context.stopped()) return false;
      const FieldList* values = episode.FindList(test.field);
      return values != nullptr &&
             AnyInWindow(*values,
                         ConditionWindow(test.firstPosition, test.lastPosition, values->size()),
                         *test.list);
    }
  }
  return lookup_->Evaluate(episode, test.conditions, context);
}

}  // namespace kelda
