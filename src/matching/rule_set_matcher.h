#ifndef KELDA_MATCHING_RULE_SET_MATCHER_H_
#define KELDA_MATCHING_RULE_SET_MATCHER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "matching/code_index.h"
#include "model/field_id.h"
#include "model/field_record.h"
#include "refdata/rule_tables.h"
#include "rules/code_to_group_lookup.h"
#include "rules/evaluation_context.h"

namespace kelda {

struct Need;

// Matches a whole rule set against an episode, skipping the entries and
// outputs that cannot hold.
//
// The result is exactly that of calling CodeToGroupLookup::Match for every
// rule in ascending key order and appending each matched output's code to
// the episode's "ServiceLine" (created when a rule matched): the same codes,
// the same errors in the same order, the same fields taken, the same stop
// at the same point. An entry is passed over only when the episode meets
// none of the needs (ConditionNeeds) of its gate, or, behind a gate free of
// side effects, of its outputs; an output only when the episode meets none
// of its own needs: trying them would then yield nothing and leave no trace.
// README.md says how this is proved. Nothing is reported to a trace: a
// traced grouping walks every rule instead.
//
// Prepare indexes the rule set: for each field and code, the entries and
// outputs (slots) whose needs that code meets. Prepare and Reset run alone;
// afterwards the matcher is read-only and AppendMatches may run on many
// threads, each on its own episode. The rule set and the lookup are borrowed
// and must outlive the matcher's use (rule set: until the next load; lookup:
// the owning mode's).
class RuleSetMatcher {
 public:
  void Prepare(const RuleSet& ruleSet, const CodeToGroupLookup& lookup);
  void Reset();
  bool prepared() const { return lookup_ != nullptr; }
  // The pairs the code indexes hold: a measure of the index's memory.
  size_t indexPairs() const;

  // Appends the codes of the matching rules to "ServiceLine"; nothing while
  // unprepared. Returns early once `context` has stopped.
  void AppendMatches(FieldRecord& episode, EvaluationContext& context) const;

 private:
  // Slots: the entries, rule by rule and each rule's in order, then the
  // outputs, entry by entry.
  using Slots = std::vector<uint32_t>;  // ascending, distinct

  // How Holds answers for one slot, resolved once so that a pass neither
  // follows the rule set's pointers nor looks field names up. The common
  // condition lists (one DataItemInList on a known field, or True) are
  // answered here; every other list is evaluated by the lookup.
  enum class TestKind : uint8_t {
    kEvaluate,      // lookup_->Evaluate(conditions)
    kTrue,          // holds
    kValueInList,   // the single field `field` is a key of `list`
    kListInWindow,  // a value of list field `field` in the window is a key of `list`
    // kListInWindow, answered from the positions the index found while they
    // are complete: the slot's only need is that list
    kListedValues,
  };
  struct SlotTest {
    TestKind kind = TestKind::kEvaluate;
    FieldId field = FieldId::kDiagnosis;  // kValueInList, kListInWindow, kListedValues
    int32_t firstPosition = 0;            // the window, as in RuleCondition
    int32_t lastPosition = 0;
    uint32_t code = 0;               // an output's: its index in serviceLineCodes_
    const CodeList* list = nullptr;  // kValueInList, kListInWindow, kListedValues
    const ConditionList* conditions = nullptr;
  };
  // What the walk reads of an entry, in one place.
  struct EntryInfo {
    SlotTest gate;
    uint32_t firstOutput;  // slot of its first output
    uint32_t outputCount;
    uint32_t nextRule;  // the first entry of the next rule: where the walk goes on after a match
  };
  // Slots waiting on one list field of the episode.
  struct ListFieldIndex {
    std::string field;
    bool known = false;  // `field` is a FieldId, `id`
    FieldId id = FieldId::kDiagnosis;
    CodeIndex byCode;
    Slots whenPresent;
    Slots whenAbsent;
    // Trigger needs: all of them while "GateTriggerField" is absent or
    // names the field with an unusable position, else by code.
    Slots byTrigger;
    std::vector<uint64_t> byTriggerWords;  // the same as a set of entries
    std::vector<uint64_t> byTriggerInUse;  // a bit per word of byTriggerWords that is not 0
    CodeIndex byTriggerCode;
  };
  // Slots waiting on one single field of the episode.
  struct ValueFieldIndex {
    std::string field;
    bool known = false;
    FieldId id = FieldId::kDiagnosis;
    CodeIndex byCode;
    Slots whenAbsent;
  };
  // What one pass chose before walking (rule_set_matcher.cc).
  struct Candidates;

  // Prepare, in three steps: number the slots, plan each entry and its
  // outputs and register the needs, then freeze the indexes.
  uint32_t LayOutSlots(const RuleSet& ruleSet, std::vector<const TriggerEntry*>& triggers);
  void PlanSlotsOf(uint32_t entry, const TriggerEntry& trigger);
  void FinishIndexes();
  void Register(const Need& need, uint32_t slot);
  ListFieldIndex& ListIndexOf(const std::string& field);
  ValueFieldIndex& ValueIndexOf(const std::string& field);

  // AppendMatches, in two steps: choose the candidate slots from the
  // episode as it is at the start, then walk the candidate entries in order.
  void ChooseCandidates(const FieldRecord& episode, Candidates& candidates) const;
  void WalkCandidates(FieldRecord& episode, const Candidates& candidates,
                      EvaluationContext& context) const;
  // Match restricted to one entry: the slot of the output that holds, or
  // kNoOutput.
  static constexpr uint32_t kNoOutput = UINT32_MAX;
  uint32_t TryEntry(FieldRecord& episode, uint32_t entry, const Candidates& candidates,
                    EvaluationContext& context) const;
  // The answer of Evaluate on the slot's conditions, with the same side
  // effects, by its SlotTest.
  bool Holds(FieldRecord& episode, const SlotTest& test, uint32_t slot,
             const Candidates& candidates, EvaluationContext& context) const;
  const SlotTest& OutputTest(uint32_t slot) const { return outputTests_[slot - entries_.size()]; }
  static SlotTest TestOf(const ConditionList* conditions, bool listedValues);

  const CodeToGroupLookup* lookup_ = nullptr;
  std::vector<EntryInfo> entries_;     // slot = index
  std::vector<SlotTest> outputTests_;  // by slot, from the first output's
  // The outputs' codes, each once: few, so they stay in cache.
  std::vector<std::string> serviceLineCodes_;
  std::vector<uint64_t> always_;           // bit per slot: entries tried for every episode
  std::vector<uint64_t> alwaysInUse_;      // bit per word of always_ that is not 0
  std::vector<uint64_t> prunableOutputs_;  // bit per slot: outputs tried only when chosen
  // Bit per slot whose conditions are one DataItemInList on a list field and
  // whose only need is that list: its answer is read from the positions the
  // index found, without looking the values up again.
  std::vector<uint64_t> listedValues_;
  std::vector<ListFieldIndex> listFields_;
  std::vector<ValueFieldIndex> valueFields_;
};

}  // namespace kelda

#endif  // KELDA_MATCHING_RULE_SET_MATCHER_H_
