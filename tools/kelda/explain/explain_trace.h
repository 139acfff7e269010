#ifndef KELDA_TOOLS_KELDA_EXPLAIN_EXPLAIN_TRACE_H_
#define KELDA_TOOLS_KELDA_EXPLAIN_EXPLAIN_TRACE_H_

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "condition_description.h"
#include "model/field_record.h"
#include "refdata/reference_data.h"
#include "rules/evaluation_trace.h"
#include "validation/episode_validator.h"

namespace kelda_tool {

// One line of an explanation with the lines it explains.
struct TraceNode {
  std::string kind;  // "validation", "error", "dgvp", "rule", "gate", "output", ...
  std::string text;
  std::vector<TraceNode> children;
};

// What one condition did, as reported by the evaluation.
struct ConditionOutcome {
  size_t index = 0;
  bool held = false;
  std::string condition;  // DescribeCondition
  std::string seen;       // DescribeSeen, on the episode right after the evaluation
};

struct OutputOutcome {
  size_t index = 0;
  std::string code;
  bool held = false;
  bool defined = true;  // false: the output names no condition list
  std::vector<ConditionOutcome> conditions;
};

struct EntryOutcome {
  size_t index = 0;
  bool held = false;
  bool defined = true;  // false: the entry names no gate condition list
  std::vector<ConditionOutcome> gate;
  std::vector<OutputOutcome> outputs;
};

// One rule key of the full walk for one episode.
struct RuleOutcome {
  std::string key;
  std::vector<EntryOutcome> entries;
  std::string produced;  // the code the rule added to "ServiceLine"; empty when none
  bool matched = false;
};

struct EpisodeTrace {
  size_t index = 0;
  std::string id;
  bool checked = false;   // validation ran
  bool passed = false;    // and let the episode group
  bool rulesRan = false;  // the rule set was walked to its end
  std::vector<RuleOutcome> rules;
  std::vector<std::string> serviceLines;  // internal codes, rule-key order
  std::string dominant;                   // internal code chosen
  std::vector<TraceNode> steps;
};

// The trace `kelda explain` records: every hook of grouping, turned into
// explanation lines as it happens (an episode changes afterwards). Rules are
// walked in full (AppendMatchesOfEveryRule), which the plug-in's index
// equals, so the trace sees the rules the index skips.
//
// Borrows `data`, which must outlive it. One grouping call per trace.
class ExplainTrace final : public kelda::EvaluationTrace {
 public:
  ExplainTrace(const kelda::ReferenceData& data, std::string mode);

  void MatchRuleSet(const kelda::CodeToGroupLookup& lookup, const kelda::RuleSet& ruleSet,
                    kelda::FieldRecord& episode, kelda::EvaluationContext& context) override;
  void OnRule(const std::string& key) override;
  void OnGate(size_t index, const kelda::TriggerEntry& entry, bool held) override;
  void OnOutput(size_t index, const kelda::RuleOutput& output, bool held) override;
  void OnCondition(const kelda::FieldRecord& episode, const kelda::ConditionList& conditions,
                   size_t index, bool held) override;
  void OnEpisode(size_t index, const kelda::FieldRecord& episode) override;
  void OnStep(kelda::GroupingStep step, const kelda::FieldRecord& record, bool passed) override;

  const std::string& mode() const { return mode_; }
  const std::vector<EpisodeTrace>& episodes() const { return episodes_; }
  // The spell-level steps (APC).
  const std::vector<TraceNode>& spellSteps() const { return spellSteps_; }
  const std::vector<std::string>& spellCandidates() const { return spellCandidates_; }
  const std::string& spellDominant() const { return spellDominant_; }
  const ListNames& listNames() const { return names_; }
  const kelda::ReferenceData& data() const { return data_; }

 private:
  // Errors added to `record` since the last step that reported on it.
  void NewErrors(const kelda::FieldRecord& record, TraceNode& into);
  // The mode's checks, in order, each with the errors it added.
  void ChecksRun(const kelda::FieldRecord& episode, TraceNode& into);
  TraceNode RulesNode(const EpisodeTrace& episode) const;
  TraceNode DominanceNode(const kelda::FieldRecord& episode);
  TraceNode SpellDominanceNode(const kelda::FieldRecord& spell);
  std::string RankText(const char* listName, const std::string& code) const;

  const kelda::ReferenceData& data_;
  std::string mode_;
  ListNames names_;
  std::vector<EpisodeTrace> episodes_;
  std::vector<TraceNode> spellSteps_;
  std::vector<ConditionOutcome> pending_;  // conditions of the list being evaluated
  std::map<const kelda::FieldRecord*, size_t> errorsReported_;
  std::map<const kelda::FieldRecord*, size_t> episodeOfRecord_;  // into episodes_
  std::vector<std::string> spellCandidates_;
  std::string spellDominant_;
  std::string dominantBeforeMapping_;
  // The mode's validator built again from the same table, to name its checks.
  std::unique_ptr<kelda::EpisodeValidator> checks_;
};

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_EXPLAIN_EXPLAIN_TRACE_H_
