#ifndef KELDA_RULES_RULE_SET_MATCHER_H_
#define KELDA_RULES_RULE_SET_MATCHER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/field_record.h"
#include "refdata/rule_tables.h"
#include "rules/code_index.h"
#include "rules/code_to_group_lookup.h"

namespace kelda {

class CandidateSet;
class SlotPositions;
struct Need;

// Matches a whole rule set against an episode, skipping the entries and
// outputs that cannot hold.
//
// The result is exactly that of calling CodeToGroupLookup::Match for every
// rule in ascending key order and appending each matched output's code to
// the episode's "ServiceLine" (taken when a rule matched): the same codes,
// the same errors in the same order, the same fields taken, the same
// TriggerPositionError at the same point. An entry is passed over only when
// the episode meets none of the needs (ConditionNeeds) of its gate, or,
// behind a gate free of side effects, of its outputs; an output only when
// the episode meets none of its own needs: trying them would then yield
// nothing and leave no trace.
//
// Prepare indexes the rule set: for each field and code, the entries and
// outputs (slots) whose needs that code meets. Prepare and Reset run alone;
// afterwards the matcher is read-only and Append* may run on many threads,
// each on its own episode. The rule set and the lookup are borrowed and must outlive the
// matcher's use (rule set: until the next load; lookup: the owning mode's).
class RuleSetMatcher {
 public:
  void Prepare(const RuleSet& ruleSet, const CodeToGroupLookup& lookup);
  void Reset();
  bool prepared() const { return lookup_ != nullptr; }

  // Appends the codes of the matching rules to "ServiceLine"; nothing while
  // unprepared. Lets TriggerPositionError pass.
  void AppendMatches(FieldRecord& episode) const;

  // The same by matching every rule: the reference the pruning must equal.
  void AppendMatchesOfEveryRule(FieldRecord& episode) const;

  // How the rules were classified, for tests and benchmarks.
  struct Counts {
    size_t rules = 0;
    size_t alwaysTried = 0;  // some entry has no usable need
    size_t neverTried = 0;   // no entry can ever match
    size_t indexed = 0;      // tried only when an episode meets a need
  };
  Counts counts() const { return counts_; }

 private:
  // Slots: the entries, rule by rule and each rule's in order, then the
  // outputs, entry by entry.
  using Slots = std::vector<uint32_t>;  // ascending, distinct

  struct EntryInfo {
    uint32_t rule;
    const TriggerEntry* entry;
    uint32_t firstOutput;  // slot of its first output
  };
  // Slots waiting on one list field of the episode.
  struct ListFieldIndex {
    std::string field;
    CodeIndex byCode;
    Slots whenPresent;
    Slots whenAbsent;
    // Trigger needs: all of them while "GateTriggerField" is absent or
    // names the field with an unusable position, else by code.
    Slots byTrigger;
    std::vector<uint64_t> byTriggerWords;  // the same as a set of entries
    CodeIndex byTriggerCode;
  };
  // Slots waiting on one single field of the episode.
  struct ValueFieldIndex {
    std::string field;
    CodeIndex byCode;
    Slots whenAbsent;
  };

  void Register(const Need& need, uint32_t slot);
  ListFieldIndex& ListIndexOf(const std::string& field);
  ValueFieldIndex& ValueIndexOf(const std::string& field);
  // Match restricted to one entry: the output that holds, or null.
  const RuleOutput* TryEntry(FieldRecord& episode, const EntryInfo& info,
                             const CandidateSet& chosen, const SlotPositions& positions) const;
  // Evaluate, or for a listed-values slot the same answer from `positions`.
  bool Holds(FieldRecord& episode, const ConditionList* conditions, uint32_t slot,
             const SlotPositions& positions) const;

  const CodeToGroupLookup* lookup_ = nullptr;
  std::vector<const Rule*> rules_;         // in key order; borrowed from the rule set
  std::vector<EntryInfo> entries_;         // slot = index
  std::vector<uint64_t> always_;           // bit per slot: entries tried for every episode
  std::vector<uint64_t> prunableOutputs_;  // bit per slot: outputs tried only when chosen
  // Bit per slot whose conditions are one DataItemInList on a list field and
  // whose only need is that list: its answer is read from the positions the
  // index found, without looking the values up again.
  std::vector<uint64_t> listedValues_;
  std::vector<ListFieldIndex> listFields_;
  std::vector<ValueFieldIndex> valueFields_;
  Counts counts_;
};

}  // namespace kelda

#endif  // KELDA_RULES_RULE_SET_MATCHER_H_
