/*
 * Turns the callbacks of a grouping run into trees of text lines while the run goes on. OnEpisode
 * opens an EpisodeTrace, and the rule hooks then fill its newest rule: conditions wait in pending_
 * until OnGate or OnOutput takes them. OnStep reads what the run has just written to the record
 * and adds the finished nodes to the episode's steps or to the spell's. The steps depend on their
 * order, because the dominance step saves the chosen code in dominantBeforeMapping_, which the
 * later NPoC and output-code steps read. errorsReported_ keeps a count per record so that an error
 * is reported under one step only.
 */
#include "explain_trace.h"

#include <utility>

#include "matching/reference/every_rule_matching.h"
#include "model/error_messages.h"
#include "model/field_names.h"
#include "validation/apc_validation.h"
#include "validation/nac_validation.h"

namespace kelda_tool {
namespace {

using kelda::FieldRecord;
using kelda::GroupingStep;
namespace names = kelda::field_names;

std::string ValueOr(const FieldRecord& record, std::string_view name, const char* absent) {
  const kelda::FieldValue* value = record.FindValue(name);
  return value == nullptr ? absent : std::string(*value);
}

// A null list and an empty one both read "none". The separator is chosen before the value is
// appended, so A and B give "A, B" with nothing in front of the first.
std::string ListText(const kelda::FieldList* values) {
  if (values == nullptr || values->empty()) return "none";
  std::string text;
  for (const kelda::FieldValue& value : *values) (text += text.empty() ? "" : ", ") += value;
  return text;
}

// Builds "field[index]: message (value "x")", leaving out the brackets or the value when they are
// empty. A free-text error ends early because its text is the message itself and would otherwise
// be printed again as the value.
std::string ErrorText(const kelda::FieldError& error) {
  std::string text(error.field);
  if (!error.index.empty()) ((text += "[") += error.index) += "]";
  text += ": ";
  if (error.code == kelda::kFreeTextCode) return text += error.text;
  const char* message = kelda::ErrorMessage(error.code);
  // A code without a known message is still shown by its number, such as "code 57", so the null
  // pointer never reaches std::string.
  text += message == nullptr ? "code " + std::to_string(error.code) : std::string(message);
  if (!error.text.empty()) text += " (value \"" + error.text + "\")";
  return text;
}

TraceNode Node(std::string kind, std::string text) {
  return TraceNode{std::move(kind), std::move(text), {}};
}

// Indexes are kept from zero and shown from one: the outcome with index 0 of a gate reads "gate
// condition 1".
TraceNode ConditionNode(const char* where, const ConditionOutcome& outcome) {
  return Node("condition", std::string(where) + " condition " + std::to_string(outcome.index + 1) +
                               ": " + outcome.condition + ": " + outcome.seen);
}

}  // namespace

ExplainTrace::ExplainTrace(const kelda::ReferenceData& data, std::string mode)
    : data_(data), mode_(std::move(mode)), names_(data) {
  // Tests mode_ because the parameter has already been moved from. Any other mode leaves checks_
  // null, and ChecksRun then lists just its fixed PROCODET check.
  if (mode_ == "APC") checks_ = kelda::MakeApcValidator(data_);
  if (mode_ == "NAC") checks_ = kelda::MakeNacValidator(data_);
}

// Rebuilds the list of checks in the order they run, then hands the record's new errors out among
// them. The validator reports errors but not which check raised them, so the match rests on field
// name, error code and order; a change to the order here would put errors under the wrong check.
void ExplainTrace::ChecksRun(const FieldRecord& episode, TraceNode& into) {
  struct Check {
    std::string field;
    std::string text;
    bool blankAllowed;
  };
  std::vector<Check> checks;
  if (checks_ != nullptr) {
    for (const kelda::ValidationRule& rule : checks_->rules()) {
      std::string list = "?";
      // A rule holds only a pointer to its codes, so the list's name is found by comparing
      // addresses. This works because checks_ was built from the same data_; with no match the
      // name stays "?".
      for (const auto& entry : data_.validationLists) {
        if (&entry.second == rule.validCodes) list = entry.first;
      }
      checks.push_back(Check{rule.fieldName,
                             "check " + rule.fieldName + " against ValidationLists " + list +
                                 (rule.allowBlank ? ", blanks allowed" : ""),
                             rule.allowBlank});
    }
  }
  if (mode_ == "APC") {
    checks.push_back(Check{"Diagnosis", "check the primary Diagnosis is not blank", false});
  }
  checks.push_back(Check{"PROCODET", "check PROCODET is not blank", false});
  // Errors come in check order; each goes to the next check of its field
  // that can raise it.
  size_t& reported = errorsReported_[&episode];
  // The first check the next error may belong to. It only moves forward, since errors arrive in
  // check order.
  size_t at = 0;
  std::vector<TraceNode> nodes;
  nodes.reserve(checks.size());
  for (const Check& check : checks) nodes.push_back(Node("check", check.text));
  for (size_t i = reported; i < episode.errors.size(); ++i) {
    const kelda::FieldError& error = episode.errors[i];
    // Starts at the last matched check itself, not after it, so one check can collect several
    // errors. Suppose the checks are Diagnosis with blanks allowed, Diagnosis not blank, then
    // PROCODET: a blank Diagnosis error skips the first, which cannot raise it, and settles on the
    // second.
    size_t found = at;
    while (found < checks.size() &&
           (checks[found].field != std::string_view(error.field) ||
            (checks[found].blankAllowed && error.code == kelda::kBlankCode))) {
      ++found;
    }
    TraceNode errorNode = Node("error", "error added: " + ErrorText(error));
    // An error that fits no remaining check is kept directly under the step, ahead of the check
    // lines, and leaves the search position alone so that later errors can still find theirs.
    if (found == checks.size()) {
      into.children.push_back(std::move(errorNode));
      continue;
    }
    nodes[found].children.push_back(std::move(errorNode));
    at = found;
  }
  reported = episode.errors.size();
  for (TraceNode& node : nodes) {
    if (node.children.empty()) node.text += ": ok";
    into.children.push_back(std::move(node));
  }
}

void ExplainTrace::MatchRuleSet(const kelda::CodeToGroupLookup& lookup,
                                const kelda::RuleSet& ruleSet, FieldRecord& episode,
                                kelda::EvaluationContext& context) {
  kelda::AppendMatchesOfEveryRule(lookup, ruleSet, episode, context);
  // Set after the walk returns, so an episode whose evaluation was stopped keeps rulesRan false
  // and its rules can be known as incomplete.
  if (!episodes_.empty()) episodes_.back().rulesRan = !context.stopped();
}

void ExplainTrace::OnRule(const std::string& key) {
  if (episodes_.empty()) return;
  // Drops conditions left over from the rule before, which would otherwise be attached to this
  // rule's first gate.
  pending_.clear();
  episodes_.back().rules.push_back(RuleOutcome{key, {}, "", false});
}

void ExplainTrace::OnCondition(const FieldRecord& episode, const kelda::ConditionList& conditions,
                               size_t index, bool held) {
  // Both texts are made now, while the episode still holds the values the condition was tested on.
  // They stay in pending_ until the gate or output they belong to is reported.
  const kelda::RuleCondition& condition = conditions[index];
  pending_.push_back(ConditionOutcome{index, held, DescribeCondition(condition, names_),
                                      DescribeSeen(condition, episode, held)});
}

void ExplainTrace::OnGate(size_t index, const kelda::TriggerEntry& entry, bool held) {
  if (episodes_.empty() || episodes_.back().rules.empty()) return;
  EntryOutcome outcome;
  outcome.index = index;
  outcome.held = held;
  outcome.defined = entry.gate != nullptr;
  outcome.gate = std::move(pending_);
  // A moved-from vector has no guaranteed content, so it is cleared before the next condition list
  // starts filling it.
  pending_.clear();
  episodes_.back().rules.back().entries.push_back(std::move(outcome));
}

// Files the output under the newest entry of the newest rule, which means a gate has to be
// reported before its outputs. Without an open rule or entry the call is ignored.
void ExplainTrace::OnOutput(size_t index, const kelda::RuleOutput& output, bool held) {
  if (episodes_.empty() || episodes_.back().rules.empty()) return;
  RuleOutcome& rule = episodes_.back().rules.back();
  if (rule.entries.empty()) return;
  OutputOutcome outcome;
  outcome.index = index;
  outcome.code = output.code;
  outcome.held = held;
  outcome.defined = output.conditions != nullptr;
  outcome.conditions = std::move(pending_);
  pending_.clear();
  rule.entries.back().outputs.push_back(std::move(outcome));
  // Should more than one output of a rule hold, produced keeps the code of the last one.
  if (held) {
    rule.matched = true;
    rule.produced = output.code;
  }
}

void ExplainTrace::OnEpisode(size_t index, const FieldRecord& episode) {
  EpisodeTrace trace;
  trace.index = index;
  trace.id = ValueOr(episode, names::kId, "");
  // Errors present now came from the spell's own checks.
  if (!episode.errors.empty()) {
    TraceNode spell =
        Node("validation", "spell checks: the episode fails, but it is still grouped");
    // Also moves the record's error count forward, so that ChecksRun later starts after the
    // spell's errors and does not credit them to the episode's own checks.
    NewErrors(episode, spell);
    trace.steps.push_back(std::move(spell));
  }
  // The size before push_back is the new trace's position. A position stays valid when the vector
  // grows, where a pointer would not. The key is the record's address, so the record must stay in
  // place while steps are reported on it.
  episodeOfRecord_[&episode] = episodes_.size();
  episodes_.push_back(std::move(trace));
}

// Starts at the count already reported: with two errors reported and three present, only the third
// is added. A record not seen before starts at zero.
void ExplainTrace::NewErrors(const FieldRecord& record, TraceNode& into) {
  size_t& reported = errorsReported_[&record];
  for (size_t i = reported; i < record.errors.size(); ++i) {
    into.children.push_back(Node("error", "error added: " + ErrorText(record.errors[i])));
  }
  reported = record.errors.size();
}

// Tells a missing list ("no rank") from a code the list lacks ("not in KELDA_dom"), and otherwise
// gives the number, as in "rank 5".
std::string ExplainTrace::RankText(const char* listName, const std::string& code) const {
  auto list = data_.codeLists.find(listName);
  if (list == data_.codeLists.end()) return "no rank";
  auto found = list->second.find(code);
  if (found == list->second.end()) return std::string("not in ") + listName;
  return "rank " + std::to_string(found->second);
}

TraceNode ExplainTrace::RulesNode(const EpisodeTrace& episode) const {
  TraceNode rules = Node("rules", "rule keys whose gate held (" + mode_ + " rule set, key order)");
  for (const RuleOutcome& rule : episode.rules) {
    TraceNode node = Node("rule", "rule " + rule.key);
    for (const EntryOutcome& entry : rule.entries) {
      // Entries whose gate failed are left out here, and with them rules that have no held gate.
      // They remain in episode.rules for other readers of the trace.
      if (!entry.held) continue;
      TraceNode gate = Node("gate", "gate " + std::to_string(entry.index + 1) + " held");
      for (const ConditionOutcome& condition : entry.gate) {
        gate.children.push_back(ConditionNode("gate", condition));
      }
      for (const OutputOutcome& output : entry.outputs) {
        TraceNode tried =
            Node("output", "output " + std::to_string(output.index + 1) + " (" + output.code +
                               ") " + (output.held ? "held" : "did not hold"));
        // Such an output has no condition outcomes to list, so this line stands in for them.
        if (!output.defined) tried.children.push_back(Node("condition", "no condition list"));
        for (const ConditionOutcome& condition : output.conditions) {
          tried.children.push_back(ConditionNode("output", condition));
        }
        if (output.held) {
          tried.children.push_back(Node("added", "adds " + output.code + " to ServiceLine"));
        }
        gate.children.push_back(std::move(tried));
      }
      node.children.push_back(std::move(gate));
    }
    if (!node.children.empty()) rules.children.push_back(std::move(node));
  }
  if (rules.children.empty()) rules.children.push_back(Node("rule", "no gate held"));
  return rules;
}

// Reports the choice found in the record and does not work it out again. It needs serviceLines
// from the assignment step, and it must run before the field is mapped to an output code, because
// the internal code is saved here for the steps that follow.
TraceNode ExplainTrace::DominanceNode(const FieldRecord& episode) {
  EpisodeTrace& trace = episodes_.back();
  const std::string chosen = ValueOr(episode, names::kDominantServiceLine, "");
  trace.dominant = chosen;
  dominantBeforeMapping_ = chosen;
  if (mode_ == "NAC") {
    TraceNode node = Node("dominance", chosen.empty() ? "no service line: no dominant service line"
                                                      : "dominant service line " + chosen +
                                                            ": the first service line in "
                                                            "rule-key order wins; no rank is "
                                                            "consulted");
    return node;
  }
  TraceNode node = Node("dominance", "dominance by the ranks of KELDA_dom");
  for (const std::string& code : trace.serviceLines) {
    node.children.push_back(Node("candidate", code + ": " + RankText("KELDA_dom", code)));
  }
  node.children.push_back(Node("chosen", chosen.empty() ? "no service line has a rank: none chosen"
                                                        : "chosen " + chosen +
                                                              ": the first of the highest rank (" +
                                                              RankText("KELDA_dom", chosen) + ")"));
  return node;
}

TraceNode ExplainTrace::SpellDominanceNode(const FieldRecord& spell) {
  spellDominant_ = ValueOr(spell, names::kDominantServiceLine, "");
  dominantBeforeMapping_ = spellDominant_;
  TraceNode node = Node("dominance", "spell dominance by the ranks of KELDA_dom_sp");
  // Candidates are gathered over the episodes in order, using their internal codes. A code found
  // in two episodes is listed twice, each time with its episode number.
  for (const EpisodeTrace& episode : episodes_) {
    for (const std::string& code : episode.serviceLines) {
      spellCandidates_.push_back(code);
      node.children.push_back(Node("candidate", code + " (episode " +
                                                    std::to_string(episode.index + 1) +
                                                    "): " + RankText("KELDA_dom_sp", code)));
    }
  }
  node.children.push_back(Node("chosen", spellDominant_.empty()
                                             ? "no service line has a rank: none chosen"
                                             : "chosen " + spellDominant_ +
                                                   ": the first of the highest rank (" +
                                                   RankText("KELDA_dom_sp", spellDominant_) + ")"));
  return node;
}

void ExplainTrace::OnStep(GroupingStep step, const FieldRecord& record, bool passed) {
  const bool spellStep =
      step == GroupingStep::kSpellChecked || step == GroupingStep::kSpellDominantChosen ||
      step == GroupingStep::kSpellNpocSet || step == GroupingStep::kSpellOutputCodeMapped;
  if (step == GroupingStep::kSpellChecked) return;  // its errors are on the episodes
  if (!spellStep && episodes_.empty()) return;
  // The lists are finished for every episode after the spell's own steps.
  auto owner = episodeOfRecord_.find(&record);
  // Looks the episode up by record because the newest one is not always the one reported on. A
  // record that OnEpisode never saw falls back to the newest episode.
  std::vector<TraceNode>& steps =
      spellStep
          ? spellSteps_
          : (owner != episodeOfRecord_.end() ? episodes_[owner->second] : episodes_.back()).steps;
  switch (step) {
    case GroupingStep::kEpisodeChecked: {
      EpisodeTrace& episode = episodes_.back();
      episode.checked = true;
      episode.passed = passed;
      TraceNode node = Node("validation", passed ? "validation passed"
                                                 : "validation failed: the episode is not grouped");
      ChecksRun(record, node);
      steps.push_back(std::move(node));
      break;
    }
    case GroupingStep::kDgvpDerived: {
      const std::string dgvp = ValueOr(record, names::kDgvp, "");
      steps.push_back(Node(
          "dgvp", dgvp.empty()
                      ? "DGVP \"\": no procedure is in ProcHier"
                      : "DGVP " + dgvp + ": the first procedure of the highest ProcHier rank (" +
                            RankText("ProcHier", dgvp) + ")"));
      break;
    }
    case GroupingStep::kServiceLinesAssigned: {
      EpisodeTrace& episode = episodes_.back();
      const kelda::FieldList* lines = record.FindList(names::kServiceLine);
      // Copied now because these are still the internal codes that the dominance steps rank; the
      // record's list later holds output codes.
      if (lines != nullptr) episode.serviceLines.assign(lines->begin(), lines->end());
      TraceNode rules = RulesNode(episode);
      // Errors added since validation came up while the rules were matched, so they are shown
      // beneath the rules.
      NewErrors(record, rules);
      steps.push_back(std::move(rules));
      steps.push_back(Node("service-lines", "ServiceLine: " + ListText(lines)));
      break;
    }
    case GroupingStep::kEpisodeDominantChosen:
      steps.push_back(DominanceNode(record));
      break;
    case GroupingStep::kSpellDominantChosen:
      steps.push_back(SpellDominanceNode(record));
      break;
    case GroupingStep::kEpisodeNpocSet:
    case GroupingStep::kSpellNpocSet: {
      const std::string npoc = ValueOr(record, names::kDominantNpoc, "");
      // The row is looked up by the internal code saved at the dominance step. The same variable
      // serves episodes and spell, as each dominance step overwrites it.
      const std::string& line = dominantBeforeMapping_;
      steps.push_back(
          Node("npoc", npoc.empty() || data_.npocByServiceLine.count(line) == 0
                           ? "DominantNpoc: no ServiceLineToNPoC row for \"" + line + "\""
                           : "DominantNpoc " + npoc + " (ServiceLineToNPoC row of " + line + ")"));
      break;
    }
    case GroupingStep::kEpisodeOutputCodeMapped:
    case GroupingStep::kSpellOutputCodeMapped: {
      const std::string mapped = ValueOr(record, names::kDominantServiceLine, "");
      // NAC looks the output code up with the prefixed code.
      std::string before = dominantBeforeMapping_;
      // With NAC a chosen code 12 is looked up as "NCB12". An empty code stays empty, so the bare
      // prefix is never looked up. The lookup decides only the wording; the mapped value comes
      // from the record.
      if (mode_ == "NAC" && !before.empty()) before = "NCB" + before;
      const bool mappedByRow = data_.outputCodeByServiceLine.count(before) != 0;
      steps.push_back(Node(
          "output-code", "DominantServiceLine " + (mapped.empty() ? std::string("\"\"") : mapped) +
                             (mappedByRow ? " (ServiceLineToOutputCode row of " + before + ")"
                                          : " (no ServiceLineToOutputCode row)")));
      break;
    }
    case GroupingStep::kServiceLinesFinished:
      steps.push_back(Node("service-lines", "ServiceLine as output codes, sorted: " +
                                                ListText(record.FindList(names::kServiceLine))));
      break;
    case GroupingStep::kSpellChecked:
      break;
  }
}

}  // namespace kelda_tool
