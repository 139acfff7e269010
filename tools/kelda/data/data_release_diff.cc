/*
 * Compares two loaded releases and writes the differences as text with a total. DiffReleases runs
 * one function per table, and all of them write to the same DiffWriter, which collects the lines
 * of the open section and keeps the running count. Each function merges the names of both releases
 * into a sorted container and looks every name up on both sides, which tells added, removed and
 * changed apart. Rules and rule sets refer to other tables by pointer, so they are first turned
 * into text that uses names, and the texts are compared.
 */
#include "data_release_diff.h"

#include <map>
#include <set>
#include <unordered_map>
#include <vector>

#include "data_text.h"
#include "refdata/condition_type_names.h"

namespace kelda_tool {
namespace {

constexpr std::size_t kCodesShown = 5;

using Names = std::set<std::string>;

// Copying the keys into a sorted set gives the callers a fixed order to walk in, whatever order
// the table itself has.
template <typename Table>
Names KeysOf(const Table& table) {
  Names names;
  for (const auto& entry : table) names.insert(std::string(entry.first));
  return names;
}

std::string Quoted(const std::string& text) { return "\"" + Printable(text) + "\""; }

// "~ NAME: OLD" and, under it, "now: NEW".
std::string Changed(const std::string& name, const std::string& was, const std::string& is) {
  std::string text = "~ " + name;
  text += ": " + was;
  text += "\n      now: " + is;
  return text;
}

std::string Count(std::size_t count, const char* noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// Appends the changes of one table. Holds the differences counted so far.
class DiffWriter {
 public:
  explicit DiffWriter(bool all) : all_(all) {}

  // Writes out the section before, if there is one, and opens the next. It has to come before the
  // section's first Line, because Flush writes nothing while no title is set.
  void Section(const char* title) {
    if (!sectionText_.empty() || !title_.empty()) Flush();
    title_ = title;
  }
  // One line can stand for several differences: a list that gained three codes is one line and
  // adds 3 to the total.
  void Line(const std::string& line, std::size_t differences) {
    sectionText_ += "  " + line + "\n";
    differences_ += differences;
  }
  // "3 codes added: A, B, C", the first five unless --all.
  std::string Codes(const std::vector<std::string>& codes, const char* noun,
                    const char* verb) const {
    std::string text = std::to_string(codes.size()) + " " + noun + (codes.size() == 1 ? "" : "s") +
                       " " + verb + ": ";
    for (std::size_t i = 0; i < codes.size(); ++i) {
      // With seven codes and no --all, the first five are followed by ", ... 2 more; --all". This
      // shortens the text alone; callers count differences from the full vectors.
      if (!all_ && i == kCodesShown) {
        text += ", ... " + std::to_string(codes.size() - i) + " more; --all";
        break;
      }
      text += (i == 0 ? "" : ", ") + codes[i];
    }
    return text;
  }

  // The last section has no later Section call to write it out, so it is flushed here before the
  // total is added.
  ReleaseDiff Finish() {
    Flush();
    ReleaseDiff diff;
    diff.text = text_ + std::to_string(differences_) +
                (differences_ == 1 ? " difference\n" : " differences\n");
    diff.differences = differences_;
    return diff;
  }

 private:
  // A section without lines still appears, with "no change" under its title, so a reader can see
  // that the table was compared. Clearing the title marks that no section is open.
  void Flush() {
    if (title_.empty()) return;
    text_ += title_ + "\n" + (sectionText_.empty() ? std::string("  no change\n") : sectionText_);
    sectionText_.clear();
    title_.clear();
  }

  const bool all_;
  std::string text_;
  std::string title_;
  std::string sectionText_;
  std::size_t differences_ = 0;
};

// Walks the lists of two tables by name: one line for a list added or
// removed, and `changed(name, old, now)` for a list in both.
template <typename Table, typename Changed>
void DiffLists(const Table& before, const Table& after, DiffWriter& out, Changed changed) {
  // The union of both key sets, so each name is present in at least one of the tables. The branch
  // below relies on this: when one iterator is at the end, the other can be dereferenced.
  Names names = KeysOf(before);
  for (const std::string& name : KeysOf(after)) names.insert(name);
  for (const std::string& name : names) {
    auto old = before.find(name);
    auto now = after.find(name);
    if (old == before.end() || now == after.end()) {
      const bool added = old == before.end();
      // A list found in one release counts as many differences as it has codes. An empty list that
      // was added or removed still gets its line, but adds 0 to the total.
      const std::size_t size = added ? now->second.size() : old->second.size();
      out.Line(std::string(added ? "+ " : "- ") + Quoted(name) + ": " + Count(size, "code"), size);
    } else {
      // The callback decides whether there is anything to report, and writes no line for a list
      // that is the same in both releases.
      changed(name, old->second, now->second);
    }
  }
}

void DiffValidationLists(const kelda::ReferenceData& before, const kelda::ReferenceData& after,
                         DiffWriter& out) {
  out.Section("Validation lists");
  DiffLists(before.validationLists, after.validationLists, out,
            [&out](const std::string& name, const kelda::ValidationList& old,
                   const kelda::ValidationList& now) {
              // Sets of strings make this a comparison of membership: the order in which a list
              // yields its codes does not matter, and the reported codes come out sorted.
              Names oldCodes;
              for (auto code : old) oldCodes.insert(std::string(code));
              Names newCodes;
              for (auto code : now) newCodes.insert(std::string(code));
              std::vector<std::string> added;
              std::vector<std::string> removed;
              for (const std::string& code : newCodes) {
                if (oldCodes.count(code) == 0) added.push_back(Printable(code));
              }
              for (const std::string& code : oldCodes) {
                if (newCodes.count(code) == 0) removed.push_back(Printable(code));
              }
              if (added.empty() && removed.empty()) return;
              // If code 3 was added to SEX and codes 7 and 8 were removed, the line reads ~ "SEX":
              // 1 code added: 3; 2 codes removed: 7, 8 and counts 3 differences.
              std::string line = "~ " + Quoted(name) + ": ";
              if (!added.empty()) line += out.Codes(added, "code", "added");
              if (!removed.empty()) {
                line += (added.empty() ? "" : "; ") + out.Codes(removed, "code", "removed");
              }
              out.Line(line, added.size() + removed.size());
            });
}

// Any negative rank is shown as "-1 (none)", whatever its exact value.
std::string RankText(int32_t rank) { return rank < 0 ? "-1 (none)" : std::to_string(rank); }

void DiffCodeLists(const kelda::ReferenceData& before, const kelda::ReferenceData& after,
                   DiffWriter& out) {
  out.Section("Code lists");
  DiffLists(
      before.codeLists, after.codeLists, out,
      [&out](const std::string& name, const kelda::CodeList& old, const kelda::CodeList& now) {
        std::map<std::string, int32_t> oldRanks;
        for (const auto& entry : old) oldRanks.emplace(std::string(entry.first), entry.second);
        std::map<std::string, int32_t> newRanks;
        for (const auto& entry : now) newRanks.emplace(std::string(entry.first), entry.second);
        std::vector<std::string> added;
        std::vector<std::string> removed;
        std::vector<std::string> reranked;
        // This pass over the new codes finds the added and the reranked ones; the pass over the
        // old codes below finds the removed ones. A code therefore lands in at most one of the
        // three vectors and is counted once. A rank that went from 3 to 5 on code A1 reads "A1 3
        // -> 5".
        for (const auto& entry : newRanks) {
          auto was = oldRanks.find(entry.first);
          if (was == oldRanks.end()) {
            added.push_back(Printable(entry.first) + " " + RankText(entry.second));
          } else if (was->second != entry.second) {
            reranked.push_back(Printable(entry.first) + " " + RankText(was->second) + " -> " +
                               RankText(entry.second));
          }
        }
        for (const auto& entry : oldRanks) {
          if (newRanks.count(entry.first) == 0) removed.push_back(Printable(entry.first));
        }
        if (added.empty() && removed.empty() && reranked.empty()) return;
        std::string parts;
        if (!reranked.empty()) parts += out.Codes(reranked, "rank", "changed");
        if (!added.empty())
          parts += (parts.empty() ? "" : "; ") + out.Codes(added, "code", "added");
        if (!removed.empty()) {
          parts += (parts.empty() ? "" : "; ") + out.Codes(removed, "code", "removed");
        }
        out.Line("~ " + Quoted(name) + ": " + parts,
                 added.size() + removed.size() + reranked.size());
      });
}

// Names of the lists and rules that conditions and entries point at.
struct PointerNames {
  // Both maps are keyed by the address of an element inside the release's own tables. They hold
  // good while that ReferenceData is alive and its tables are unchanged, and they can't resolve
  // pointers from another release.
  std::unordered_map<const kelda::CodeList*, std::string> lists;
  std::unordered_map<const kelda::ConditionList*, std::string> rules;

  explicit PointerNames(const kelda::ReferenceData& data) {
    // The loop variable has to be a reference: the address of a copy would match no pointer held
    // by a condition or an entry.
    for (const auto& list : data.codeLists) lists[&list.second] = list.first;
    for (const auto& rule : data.ruleDefinitions) rules[&rule.second] = rule.first;
  }
  std::string List(const kelda::CodeList* list) const {
    // A condition may have no list, which is shown as "none"; "?" stands for a pointer that is not
    // among this release's code lists.
    if (list == nullptr) return "none";
    auto found = lists.find(list);
    return found == lists.end() ? "?" : Printable(found->second);
  }
  std::string Rule(const kelda::ConditionList* rule) const {
    // There is no separate null case here: a null pointer is not in the map and comes out as "?".
    auto found = rules.find(rule);
    return found == rules.end() ? "?" : Printable(found->second);
  }
};

// DiffRules compares these texts, so whatever is written here decides what counts as a change:
// type, data item, positions, threshold, list name and the order of the conditions. One condition
// reads like "TYPE(ITEM, 1-3, threshold 2, list none)", and several are joined by "; ".
std::string ConditionsText(const kelda::ConditionList& conditions, const PointerNames& names) {
  std::string text;
  for (const kelda::RuleCondition& condition : conditions) {
    if (!text.empty()) text += "; ";
    text += std::string(kelda::ConditionTypeName(condition.type)) + "(" +
            Printable(condition.dataItem) + ", " + std::to_string(condition.firstPosition) + "-" +
            std::to_string(condition.lastPosition) + ", threshold " +
            std::to_string(condition.threshold) + ", list " + names.List(condition.list) + ")";
  }
  return text;
}

void DiffRules(const kelda::ReferenceData& before, const kelda::ReferenceData& after,
               DiffWriter& out) {
  out.Section("Rules");
  // Each release needs its own name maps, since a pointer from one release means nothing in the
  // other.
  const PointerNames oldNames(before);
  const PointerNames newNames(after);
  Names names = KeysOf(before.ruleDefinitions);
  for (const std::string& name : KeysOf(after.ruleDefinitions)) names.insert(name);
  for (const std::string& name : names) {
    auto old = before.ruleDefinitions.find(name);
    auto now = after.ruleDefinitions.find(name);
    if (old == before.ruleDefinitions.end()) {
      out.Line("+ " + Quoted(name) + ": " + ConditionsText(now->second, newNames), 1);
    } else if (now == after.ruleDefinitions.end()) {
      out.Line("- " + Quoted(name) + ": " + ConditionsText(old->second, oldNames), 1);
    } else {
      const std::string was = ConditionsText(old->second, oldNames);
      const std::string is = ConditionsText(now->second, newNames);
      // A changed rule counts as one difference, however many of its conditions changed.
      if (was != is) out.Line(Changed(Quoted(name), was, is), 1);
    }
  }
}

// Two entries read like "gate G: A by R1, B by R2 | gate H: C by R3". Rules appear by name, so a
// rule whose conditions changed under the same name makes no difference here; it is reported in
// the Rules section.
std::string EntriesText(const kelda::Rule& entries, const PointerNames& names) {
  std::string text;
  for (const kelda::TriggerEntry& entry : entries) {
    if (!text.empty()) text += " | ";
    text += "gate " + names.Rule(entry.gate) + ":";
    for (std::size_t i = 0; i < entry.outputs.size(); ++i) {
      const kelda::RuleOutput& output = entry.outputs[i];
      text += std::string(i == 0 ? " " : ", ") + Printable(output.code) + " by " +
              names.Rule(output.conditions);
    }
  }
  return text;
}

void DiffRuleSets(const kelda::ReferenceData& before, const kelda::ReferenceData& after,
                  DiffWriter& out) {
  out.Section("Rule sets");
  const PointerNames oldNames(before);
  const PointerNames newNames(after);
  // "mode/set" -> the set, from both releases.
  std::map<std::string, std::pair<const kelda::RuleSet*, const kelda::RuleSet*>> sets;
  // Indexing the map creates an entry with two null pointers, and each loop fills its own side. A
  // side still null afterwards means that release lacks the set. The stored pointers refer into
  // `before` and `after`, which are not modified here.
  for (const auto& mode : before.ruleSets) {
    for (const auto& set : mode.second) sets[mode.first + "/" + set.first].first = &set.second;
  }
  for (const auto& mode : after.ruleSets) {
    for (const auto& set : mode.second) sets[mode.first + "/" + set.first].second = &set.second;
  }
  for (const auto& named : sets) {
    const kelda::RuleSet* old = named.second.first;
    const kelda::RuleSet* now = named.second.second;
    // At least one side is set, because an entry is created just when a set is stored in it. A
    // whole set added or removed gets one line and counts one difference per rule key.
    if (old == nullptr || now == nullptr) {
      const kelda::RuleSet* only = old == nullptr ? now : old;
      out.Line(std::string(old == nullptr ? "+ " : "- ") + Printable(named.first) + ": " +
                   Count(only->size(), "rule key"),
               only->size());
      continue;
    }
    // Both releases have the set, so its rule keys are compared one by one, with the same union of
    // keys as for the other tables.
    Names keys = KeysOf(*old);
    for (const std::string& key : KeysOf(*now)) keys.insert(key);
    for (const std::string& key : keys) {
      auto was = old->find(key);
      auto is = now->find(key);
      const std::string where = Printable(named.first) + " " + Quoted(key);
      if (was == old->end()) {
        out.Line("+ " + where + ": " + EntriesText(is->second, newNames), 1);
      } else if (is == now->end()) {
        out.Line("- " + where + ": " + EntriesText(was->second, oldNames), 1);
      } else {
        const std::string wasText = EntriesText(was->second, oldNames);
        const std::string isText = EntriesText(is->second, newNames);
        if (wasText != isText) out.Line(Changed(where, wasText, isText), 1);
      }
    }
  }
}

// Serves both service-line tables. The values are plain strings, so they are compared directly,
// and each code adds at most one difference.
void DiffMapping(const char* title, const boost::unordered_map<std::string, std::string>& before,
                 const boost::unordered_map<std::string, std::string>& after, DiffWriter& out) {
  out.Section(title);
  Names codes = KeysOf(before);
  for (const std::string& code : KeysOf(after)) codes.insert(code);
  for (const std::string& code : codes) {
    auto old = before.find(code);
    auto now = after.find(code);
    if (old == before.end()) {
      out.Line("+ " + Quoted(code) + ": " + Quoted(now->second), 1);
    } else if (now == after.end()) {
      out.Line("- " + Quoted(code) + ": " + Quoted(old->second), 1);
    } else if (old->second != now->second) {
      out.Line("~ " + Quoted(code) + ": " + Quoted(old->second) + " -> " + Quoted(now->second), 1);
    }
  }
}

}  // namespace

ReleaseDiff DiffReleases(const kelda::ReferenceData& before, const kelda::ReferenceData& after,
                         bool all) {
  // One writer goes through all the calls, so their order is the order of the sections in the
  // text, and the total covers every table.
  DiffWriter out(all);
  DiffValidationLists(before, after, out);
  DiffCodeLists(before, after, out);
  DiffRules(before, after, out);
  DiffRuleSets(before, after, out);
  DiffMapping("Service line to NPoC", before.npocByServiceLine, after.npocByServiceLine, out);
  DiffMapping("Service line to output code", before.outputCodeByServiceLine,
              after.outputCodeByServiceLine, out);
  return out.Finish();
}

}  // namespace kelda_tool
