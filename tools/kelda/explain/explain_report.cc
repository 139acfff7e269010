/*
 * Turns a recorded trace into a tree of text nodes and prints such trees as indented text or JSON.
 * ExplanationOf mostly arranges the steps the trace already holds. WhyNot first searches the rule
 * set for the keys that could give the service line asked for, then matches them with the outcomes
 * recorded for each episode and finally with the spell's choice. Nothing is grouped again, so the
 * answers rest on what the trace kept. The two renderers know only the nodes, not where they came
 * from.
 */
#include "explain_report.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace kelda_tool {
namespace {

TraceNode Node(std::string kind, std::string text) {
  return TraceNode{std::move(kind), std::move(text), {}};
}

// The internal codes whose reported form is `serviceLine`: itself, and each
// code the mode's output-code step turns into it.
bool Reports(const ExplainTrace& trace, const std::string& code, const std::string& serviceLine) {
  if (code == serviceLine) return true;
  // If the table maps X1 to X2, a rule with output X1 counts as a producer when X2 is asked for.
  const auto& outputs = trace.data().outputCodeByServiceLine;
  auto found = outputs.find(code);
  if (found != outputs.end() && found->second == serviceLine) return true;
  return false;
}

// Null when the mode has no rule sets or no "Default" one; WhyNot then finds no producer and says
// so.
const kelda::RuleSet* RuleSetOf(const ExplainTrace& trace) {
  auto mode = trace.data().ruleSets.find(trace.mode());
  if (mode == trace.data().ruleSets.end()) return nullptr;
  auto set = mode->second.find("Default");
  return set == mode->second.end() ? nullptr : &set->second;
}

// Called for a gate or an output that did not hold. Indexes are stored from 0 and shown from 1, so
// index 0 reads "condition 1".
std::string FirstFailure(const std::vector<ConditionOutcome>& conditions, bool defined) {
  if (!defined) return "names no condition list: never holds";
  for (const ConditionOutcome& condition : conditions) {
    if (!condition.held) {
      return "condition " + std::to_string(condition.index + 1) + ": " + condition.condition +
             ": " + condition.seen;
    }
  }
  // Reached when no recorded condition failed, which for something that did not hold means the
  // evaluation was cut short.
  return "not evaluated: grouping had stopped";
}

// A missing list and a code missing from it both give "no rank", so the caller can put the result
// straight into a sentence.
std::string RankOf(const ExplainTrace& trace, const char* listName, const std::string& code) {
  auto list = trace.data().codeLists.find(listName);
  if (list == trace.data().codeLists.end()) return "no rank";
  auto found = list->second.find(code);
  return found == list->second.end() ? "no rank" : "rank " + std::to_string(found->second);
}

// Why rule `key`, which has an output of `code`, did or did not produce it.
TraceNode RuleVerdict(const ExplainTrace& trace, const EpisodeTrace& episode,
                      const RuleOutcome& rule, const std::string& code, bool& produced,
                      bool& dominant) {
  // `produced` and `dominant` are only ever set to true here. WhyNot passes the same two flags for
  // each rule and episode, so they add up over the whole request.
  TraceNode node = Node("rule", "rule " + rule.key);
  // Matching alone is not enough: a rule with several outputs may have produced another code, and
  // then the entries below show why.
  if (rule.matched && rule.produced == code) {
    produced = true;
    // Compares codes, not rule keys, so every rule that produced the dominant code is reported as
    // having won.
    if (episode.dominant == code) {
      dominant = true;
      node.text += ": produced " + code + ", the episode's dominant service line";
    } else if (trace.mode() == "NAC") {
      std::string winner;
      // The outcomes are in rule-key order, so the first match is the winner. If K1 did not match,
      // K2 produced X and K3 produced Y, asking for Y names K2.
      for (const RuleOutcome& earlier : episode.rules) {
        if (earlier.matched) {
          winner = earlier.key;
          break;
        }
      }
      node.text += ": produced " + code + " but lost: rule " + winner +
                   ", earlier in rule-key order, produced " + episode.dominant +
                   " first (NAC consults no rank)";
    } else {
      // Outside NAC the rank decides, so both ranks are printed side by side; "nothing" stands for
      // an episode without a dominant service line.
      node.text += ": produced " + code + " (" + RankOf(trace, "KELDA_dom", code) +
                   ") but lost dominance to " +
                   (episode.dominant.empty() ? std::string("nothing") : episode.dominant) + " (" +
                   RankOf(trace, "KELDA_dom", episode.dominant) +
                   "): the first of the highest rank wins";
    }
    return node;
  }
  // A gate that failed gives one line and its outputs are skipped, as they were not tried. A gate
  // that held gives one line per recorded output, for example "gate 1 held, output 2 (X)" for
  // entry 0 and output 1.
  for (const EntryOutcome& entry : rule.entries) {
    const std::string gate = "gate " + std::to_string(entry.index + 1);
    if (!entry.held) {
      node.children.push_back(Node("gate", gate + ": " + FirstFailure(entry.gate, entry.defined)));
      continue;
    }
    for (const OutputOutcome& output : entry.outputs) {
      const std::string what =
          gate + " held, output " + std::to_string(output.index + 1) + " (" + output.code + ")";
      // This output held and the rule did not produce the code in question, so the line shows
      // which output got in ahead of it.
      if (output.held) {
        node.children.push_back(
            Node("output", what + " held first: the rule produced " + output.code));
      } else {
        node.children.push_back(
            Node("output", what + ": " + FirstFailure(output.conditions, output.defined)));
      }
    }
  }
  // Keeps the verdict from standing without a reason when the rule has no recorded entries.
  if (node.children.empty()) node.children.push_back(Node("gate", "no entry was evaluated"));
  node.text += ": did not produce " + code;
  return node;
}

void WriteNodes(rapidjson::Writer<rapidjson::StringBuffer>& writer,
                const std::vector<TraceNode>& nodes) {
  writer.StartArray();
  for (const TraceNode& node : nodes) {
    writer.StartObject();
    writer.Key("kind");
    writer.String(node.kind.c_str(), static_cast<rapidjson::SizeType>(node.kind.size()));
    writer.Key("text");
    writer.String(node.text.c_str(), static_cast<rapidjson::SizeType>(node.text.size()));
    // A node without children has no "children" key at all, so readers of the JSON must take its
    // absence as none.
    if (!node.children.empty()) {
      writer.Key("children");
      WriteNodes(writer, node.children);
    }
    writer.EndObject();
  }
  writer.EndArray();
}

// Writes a node before its children, two spaces per level: depth 2 is indented by four.
void AppendText(const std::vector<TraceNode>& nodes, size_t depth, std::string& text) {
  for (const TraceNode& node : nodes) {
    text.append(depth * 2, ' ');
    text += node.text;
    text += '\n';
    AppendText(node.children, depth + 1, text);
  }
}

}  // namespace

std::vector<TraceNode> ExplanationOf(const ExplainTrace& trace) {
  std::vector<TraceNode> nodes;
  nodes.push_back(Node("mode", trace.mode().empty() ? std::string("no \"Group\" a mode could take")
                                                    : "mode " + trace.mode()));
  // nodes.back() is still the mode node here, so this has to come before the episodes are added.
  if (trace.episodes().empty()) {
    nodes.back().children.push_back(Node("mode", "no episode was grouped: the response says why"));
  }
  for (const EpisodeTrace& episode : trace.episodes()) {
    TraceNode node = Node("episode", "episode " + std::to_string(episode.index + 1) +
                                         (episode.id.empty() ? "" : " (" + episode.id + ")"));
    node.children = episode.steps;
    nodes.push_back(std::move(node));
  }
  // A spell node appears only if spell steps were recorded.
  if (!trace.spellSteps().empty()) {
    TraceNode spell = Node("spell", "spell");
    spell.children = trace.spellSteps();
    nodes.push_back(std::move(spell));
  }
  return nodes;
}

WhyNotVerdict WhyNot(const ExplainTrace& trace, const std::string& serviceLine) {
  WhyNotVerdict verdict;
  const kelda::RuleSet* rules = RuleSetOf(trace);
  // The rule keys with an output that reports as `serviceLine`, with that code.
  std::vector<std::pair<std::string, std::string>> producers;
  if (rules != nullptr) {
    for (const auto& keyed : *rules) {
      for (const kelda::TriggerEntry& entry : keyed.second) {
        for (const kelda::RuleOutput& output : entry.outputs) {
          // The same code repeated in a row within one key is taken once: outputs A, A, B of key K
          // give the pairs K/A and K/B. Without this the same verdict would be printed again.
          if (Reports(trace, output.code, serviceLine) &&
              (producers.empty() || producers.back().first != keyed.first ||
               producers.back().second != output.code)) {
            producers.emplace_back(keyed.first, output.code);
          }
        }
      }
    }
  }
  TraceNode top = Node("why-not", "why not " + serviceLine);
  if (producers.empty()) {
    top.children.push_back(Node(
        "rule", "no rule key of the " + trace.mode() + " rule set has an output " + serviceLine));
  }
  for (const EpisodeTrace& episode : trace.episodes()) {
    // With no producer the line added above is the whole answer, and no episode could add to it.
    if (producers.empty()) break;
    TraceNode node = Node("episode", "episode " + std::to_string(episode.index + 1) +
                                         (episode.id.empty() ? "" : " (" + episode.id + ")"));
    // The earliest stop is tested first, because rule outcomes explain something only in an
    // episode that passed validation and ran its rules to the end.
    if (!episode.passed) {
      node.children.push_back(Node("validation", "not grouped: validation failed"));
    } else if (!episode.rulesRan) {
      node.children.push_back(Node("rule", "grouping stopped before the rules ended"));
    } else {
      for (const auto& producer : producers) {
        for (const RuleOutcome& rule : episode.rules) {
          // Each producer is paired with its own key's outcome; a key with no outcome in this
          // episode adds no line.
          if (rule.key != producer.first) continue;
          node.children.push_back(RuleVerdict(trace, episode, rule, producer.second,
                                              verdict.produced, verdict.dominant));
        }
      }
    }
    top.children.push_back(std::move(node));
  }
  // The spell's choice matters only in APC and only once an episode has produced the code;
  // otherwise the episodes already hold the reason.
  if (trace.mode() == "APC" && verdict.produced && !trace.spellCandidates().empty()) {
    const std::string& chosen = trace.spellDominant();
    bool spellWon = false;
    // Compares internal codes, not the service line asked for: when X1 is reported as X2, a chosen
    // X1 means that X2 won.
    for (const auto& producer : producers) spellWon = spellWon || producer.second == chosen;
    if (!spellWon) {
      top.children.push_back(
          Node("dominance", "spell: lost to " + (chosen.empty() ? std::string("nothing") : chosen) +
                                " (" + RankOf(trace, "KELDA_dom_sp", chosen) +
                                "), the first of the highest KELDA_dom_sp rank"));
    } else {
      top.children.push_back(Node("dominance", "spell: the dominant service line"));
    }
  }
  // There is exactly one top node whatever happened, and RunExplain relies on a non-empty result
  // to print this part.
  verdict.nodes.push_back(std::move(top));
  return verdict;
}

std::string RenderText(const std::vector<TraceNode>& nodes) {
  std::string text;
  AppendText(nodes, 0, text);
  return text;
}

std::string RenderJson(const std::string& mode, const std::vector<TraceNode>& nodes,
                       const std::vector<TraceNode>* whyNot, const std::string& response) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  writer.StartObject();
  writer.Key("mode");
  writer.String(mode.c_str(), static_cast<rapidjson::SizeType>(mode.size()));
  writer.Key("trace");
  WriteNodes(writer, nodes);
  // A null pointer means the question was not asked and leaves the key out.
  if (whyNot != nullptr) {
    writer.Key("whyNot");
    WriteNodes(writer, *whyNot);
  }
  writer.Key("response");
  // The response goes in as a string, not as nested JSON: {"a":1} is written as "{\"a\":1}". This
  // keeps its exact bytes for a reader who parses the outer object.
  writer.String(response.c_str(), static_cast<rapidjson::SizeType>(response.size()));
  writer.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

}  // namespace kelda_tool
