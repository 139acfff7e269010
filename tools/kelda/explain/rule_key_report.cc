/*
 * Turns one rule key of the loaded reference data into a tree of trace nodes: a rule holds its
 * entries' gates, a gate its outputs, and conditions hang under both. DescribeRuleKey walks the
 * modes and rule sets and calls AddConditions for each gate and output, which reads the conditions
 * from the data and their source rows from the load report. The two are joined by rule name and
 * condition index, so both must come from the same load.
 */
#include "rule_key_report.h"

#include <algorithm>
#include <map>

namespace kelda_tool {
namespace {

using kelda::CellOrigin;
using kelda::ConditionOrigin;

TraceNode Node(std::string kind, std::string text) {
  return TraceNode{std::move(kind), std::move(text), {}};
}

// The first rule definitions file in the report settles the answer; a rule without origins there
// gives null, as does a report without that file. AddConditions then leaves out lines and origins
// but still describes the conditions. The pointer refers into `report`.
const std::vector<ConditionOrigin>* OriginsOf(const kelda::LoadReport& report,
                                              const std::string& rule) {
  for (const kelda::FileReport& file : report.files) {
    if (file.fileName != kelda::kRuleDefinitionsFile) continue;
    auto found = file.conditionOrigins.find(rule);
    return found == file.conditionOrigins.end() ? nullptr : &found->second;
  }
  return nullptr;
}

// Gates and outputs hold only a pointer to their condition list, so the name is found by comparing
// addresses, not contents. Two rules with equal conditions stay apart, but a list copied out of
// `data` would come back as "?".
std::string RuleNameOf(const kelda::ReferenceData& data, const kelda::ConditionList* conditions) {
  for (const auto& entry : data.ruleDefinitions) {
    if (&entry.second == conditions) return entry.first;
  }
  return "?";
}

// "list carried from RuleDefs line 41, rule X", or nothing for a cell of
// the condition's own row.
void AddCarried(const char* cell, const CellOrigin& origin, const ConditionOrigin& condition,
                TraceNode& into) {
  if (origin.line == condition.line) return;
  if (origin.line == 0) {
    into.children.push_back(
        Node("origin", std::string(cell) + ": no row set it before; the loader's initial value"));
    return;
  }
  into.children.push_back(Node("origin", std::string(cell) + " carried from RuleDefs line " +
                                             std::to_string(origin.line) + ", rule " +
                                             origin.rule));
}

void AddConditions(const kelda::ReferenceData& data, const kelda::LoadReport& report,
                   const kelda::ConditionList* conditions, const ListNames& names,
                   TraceNode& into) {
  if (conditions == nullptr) {
    into.children.push_back(Node("condition", "no condition list: never holds"));
    return;
  }
  const std::string rule = RuleNameOf(data, conditions);
  const std::vector<ConditionOrigin>* origins = OriginsOf(report, rule);
  // An empty list holds, whereas the null list above never does.
  if (conditions->empty()) into.children.push_back(Node("condition", "no condition: holds"));
  for (size_t i = 0; i < conditions->size(); ++i) {
    const kelda::RuleCondition& condition = (*conditions)[i];
    TraceNode node = Node("condition", "condition " + std::to_string(i + 1) + ": " +
                                           DescribeCondition(condition, names));
    // Origins run parallel to the conditions by index; the bounds check keeps a shorter origins
    // list from being read past its end.
    if (origins != nullptr && i < origins->size()) {
      const ConditionOrigin& origin = (*origins)[i];
      node.text += " (RuleDefs line " + std::to_string(origin.line) + ")";
      if (origin.numbersUnreadable) {
        node.children.push_back(
            Node("origin", "a number cell does not convert: positions 1-1, threshold 0"));
      }
      // Only the list note is left out for a True condition; notes on its positions and threshold
      // are still added.
      if (condition.type != kelda::ConditionType::True) {
        AddCarried("list", origin.list, origin, node);
      }
      AddCarried("first position", origin.firstPosition, origin, node);
      AddCarried("last position", origin.lastPosition, origin, node);
      AddCarried("threshold", origin.threshold, origin, node);
    }
    into.children.push_back(std::move(node));
  }
}

}  // namespace

std::vector<TraceNode> DescribeRuleKey(const kelda::ReferenceData& data,
                                       const kelda::LoadReport& report, const std::string& key) {
  const ListNames names(data);
  std::vector<TraceNode> nodes;
  // Modes and sets in name order, so the text does not depend on hashing.
  std::map<std::string, const kelda::RuleSetsByName*> modes;
  // The sorted maps hold pointers into `data`, so no rule set is copied.
  for (const auto& mode : data.ruleSets) modes.emplace(mode.first, &mode.second);
  for (const auto& mode : modes) {
    std::map<std::string, const kelda::RuleSet*> sets;
    for (const auto& set : *mode.second) sets.emplace(set.first, &set.second);
    for (const auto& set : sets) {
      auto rule = set.second->find(key);
      if (rule == set.second->end()) continue;
      TraceNode node = Node("rule", "rule key " + key + " (" + mode.first + ", rule set " +
                                        set.first + "): " + std::to_string(rule->second.size()) +
                                        (rule->second.size() == 1 ? " entry" : " entries"));
      for (size_t e = 0; e < rule->second.size(); ++e) {
        const kelda::TriggerEntry& entry = rule->second[e];
        // A null gate is named "(none)" here and AddConditions adds that it never holds; the
        // entry's outputs are listed all the same.
        TraceNode gate = Node("gate", "entry " + std::to_string(e + 1) + ": gate " +
                                          (entry.gate == nullptr ? std::string("(none)")
                                                                 : RuleNameOf(data, entry.gate)));
        AddConditions(data, report, entry.gate, names, gate);
        for (size_t o = 0; o < entry.outputs.size(); ++o) {
          const kelda::RuleOutput& output = entry.outputs[o];
          TraceNode out = Node(
              "output", "output " + std::to_string(o + 1) + ": " + output.code + ", rule " +
                            (output.conditions == nullptr ? std::string("(none)")
                                                          : RuleNameOf(data, output.conditions)) +
                            (output.label.empty() ? "" : " (" + output.label + ")"));
          AddConditions(data, report, output.conditions, names, out);
          gate.children.push_back(std::move(out));
        }
        node.children.push_back(std::move(gate));
      }
      nodes.push_back(std::move(node));
    }
  }
  return nodes;
}

}  // namespace kelda_tool
