/*
 * Searches reference data for ranks that are not numbers, rule outputs without a mapping and lists
 * that nothing names. The ranks are checked by reading one enciphered file again row by row, while
 * the other two searches walk a ReferenceData that is already loaded and leave it unchanged. Their
 * names are gathered in ordered sets, so each result list is sorted and free of duplicates.
 */
#include "data_cross_checks.h"

#include <algorithm>
#include <set>
#include <unordered_set>

#include "data_required_names.h"
#include "refdata/encrypted_csv_reader.h"
#include "refdata/number_cell.h"

namespace kelda_tool {
namespace {

// The rule sets the modes walk.
constexpr const char* kModes[] = {"APC", "NAC"};
constexpr const char* kDefaultRuleSet = "Default";

std::vector<std::string> Sorted(const std::set<std::string>& names) {
  return std::vector<std::string>(names.begin(), names.end());
}

}  // namespace

std::vector<BadRank> FindBadRanks(const std::string& path, const std::string& key) {
  std::vector<BadRank> bad;
  kelda::EncryptedCsvReader reader;
  // A file that cannot be opened gives the same empty result as one without bad ranks.
  if (!reader.Open(path, key, kelda::CsvOptions())) return bad;
  // Reading ends at the first row that does not have three fields, so bad ranks after such a row
  // are not reported.
  while (reader.ReadRow() == 3) {
    const std::vector<std::string>& fields = reader.fields();
    int32_t rank = 0;
    // An empty rank is allowed; only text that fails to parse counts as bad.
    if (!fields[2].empty() && !kelda::ParseInt32Cell(fields[2], rank)) {
      bad.push_back(BadRank{reader.rowLine(), fields[0], fields[1], fields[2]});
    }
  }
  return bad;
}

ServiceLineGaps FindServiceLineGaps(const kelda::ReferenceData& data) {
  std::set<std::string> withoutNpoc;
  std::set<std::string> withoutOutputCode;
  for (const char* mode : kModes) {
    auto sets = data.ruleSets.find(mode);
    // A missing mode or Default rule set is skipped and adds no gaps.
    if (sets == data.ruleSets.end()) continue;
    auto set = sets->second.find(kDefaultRuleSet);
    if (set == sets->second.end()) continue;
    for (const auto& rule : set->second) {
      for (const kelda::TriggerEntry& entry : rule.second) {
        for (const kelda::RuleOutput& output : entry.outputs) {
          // The two mappings are tested separately, so a code absent from both appears in both
          // results.
          if (data.npocByServiceLine.count(output.code) == 0) withoutNpoc.insert(output.code);
          if (data.outputCodeByServiceLine.count(output.code) == 0) {
            withoutOutputCode.insert(output.code);
          }
        }
      }
    }
  }
  return ServiceLineGaps{Sorted(withoutNpoc), Sorted(withoutOutputCode)};
}

UnusedLists FindUnusedLists(const kelda::ReferenceData& data) {
  std::unordered_set<const kelda::CodeList*> named;
  for (const auto& rule : data.ruleDefinitions) {
    for (const kelda::RuleCondition& condition : rule.second) named.insert(condition.list);
  }
  std::set<std::string> codeLists;
  for (const auto& list : data.codeLists) {
    const bool required = std::any_of(std::begin(kRequiredCodeLists), std::end(kRequiredCodeLists),
                                      [&](const char* name) { return list.first == name; });
    // Lists are matched by address, not by name, so the conditions must point into this very
    // `data`. The loop variable has to stay a reference: a copy would have another address and
    // every list not required would seem unused.
    if (!required && named.count(&list.second) == 0) codeLists.insert(list.first);
  }
  std::set<std::string> validationLists;
  for (const auto& list : data.validationLists) {
    const bool checked =
        std::any_of(std::begin(kValidationListNames), std::end(kValidationListNames),
                    [&](const char* name) { return list.first == name; });
    if (!checked) validationLists.insert(list.first);
  }
  return UnusedLists{Sorted(codeLists), Sorted(validationLists)};
}

}  // namespace kelda_tool
