// RuleDefs.csv.enc, no header, rows of exactly 7 fields:
//   rule name, condition type, data item, first position, last position,
//   threshold, list name
// Rows of one rule name form its condition list in file order, wherever
// they lie in the file. One working condition is reused from row to row, so
// an empty position cell, or a list cell that is empty or "Default", keeps
// the value that the last row assigning it gave (whatever its rule). A
// number cell that does not convert sets the positions to 1 and the
// threshold to 0. A list name absent from the code lists ends the load.
#include "refdata/condition_type_names.h"
#include "refdata/number_cell.h"
#include "refdata/reference_data.h"
#include "refdata/row_rule_reader.h"
#include "refdata/table_name_index.h"

namespace kelda {
namespace {

// Converts columns 4 to 6 into `condition`; false when a non-empty cell
// does not convert.
bool ConvertNumbers(const std::vector<std::string_view>& fields, RuleCondition& condition) {
  if (!fields[3].empty() && !ParseInt32Cell(fields[3], condition.firstPosition)) return false;
  if (!fields[4].empty() && !ParseInt32Cell(fields[4], condition.lastPosition)) return false;
  int32_t threshold = 0;
  if (!fields[5].empty() && !ParseInt32Cell(fields[5], threshold)) return false;
  // Only the low 16 bits are kept, read as a signed number.
  condition.threshold = static_cast<int16_t>(static_cast<uint16_t>(threshold & 0xFFFF));
  return true;
}

}  // namespace

LoadStatus ReferenceData::LoadRuleDefinitions(const std::string& path, FileReport* report) {
  return FillRuleDefinitions(path, report, nullptr, nullptr);
}

LoadStatus ReferenceData::FillRuleDefinitions(const std::string& path, FileReport* report,
                                              const CodeListNames* lists, RuleNames* names) {
  ruleDefinitions.clear();
  RuleNames gathered;
  RuleNames& numbers = names != nullptr ? *names : gathered;
  numbers = RuleNames();
  RowRuleReader reader(7, 7, report);
  if (!reader.Open(path, dataKey, CsvOptions{})) return LoadStatus::FileNotOpened;

  CodeListNames listsOfTable;
  if (lists == nullptr) {
    listsOfTable = CodeListNames(codeLists);
    lists = &listsOfTable;
  }
  // The rules are built aside, numbered by a compact index of their names,
  // and moved into the node table at the end (as the code lists are).
  std::vector<std::pair<std::string, ConditionList>> built;
  RuleCondition working;
  ConditionOrigin origin;  // of `working`'s cells; kept only with a report
  bool failed = false;
  std::string_view currentName;  // the reader's cells stay valid while the file is open
  ConditionList* current = nullptr;
  while (reader.NextRow()) {
    const auto& fields = reader.fields();
    if (fields[0].empty()) {
      reader.Skip(RowSkipReason::EmptyRuleName);
      continue;
    }
    ConditionType type = ConditionType::True;
    if (!ParseConditionType(fields[1], type)) {
      reader.Skip(RowSkipReason::UnknownConditionType, fields[1]);
      continue;
    }
    const std::string_view listName = fields[6];
    const CodeList* list = working.list;
    if (!listName.empty() && listName != "Default") {
      const CodeList* found = lists->Find(listName);
      if (found == nullptr) {
        reader.Unresolved(UnresolvedName::Kind::ListName, listName);
        failed = true;
        // With a report, read on to list the other missing names; the
        // table itself is not touched again.
        if (!reader.reporting()) break;
        continue;
      }
      list = found;
    }
    if (failed) continue;

    working.type = type;
    working.dataItem = fields[2];
    const bool numbersRead = ConvertNumbers(fields, working);
    if (!numbersRead) {
      working.firstPosition = 1;
      working.lastPosition = 1;
      working.threshold = 0;
    }
    working.list = list;
    if (current == nullptr || fields[0] != currentName) {
      currentName = fields[0];
      const auto number = numbers.Add(currentName);
      if (number.second) built.emplace_back(std::string(currentName), ConditionList());
      current = &built[number.first].second;
    }
    current->push_back(working);
    if (report != nullptr) {
      const CellOrigin here{reader.line(), std::string(currentName)};
      origin.line = here.line;
      origin.numbersUnreadable = !numbersRead;
      if (!listName.empty() && listName != "Default") origin.list = here;
      if (origin.numbersUnreadable || !fields[3].empty()) origin.firstPosition = here;
      if (origin.numbersUnreadable || !fields[4].empty()) origin.lastPosition = here;
      if (origin.numbersUnreadable || !fields[5].empty()) origin.threshold = here;
      report->conditionOrigins[std::string(currentName)].push_back(origin);
    }
  }
  // Also after an unresolved list: the table holds the rows before it.
  ruleDefinitions.reserve(built.size());
  for (size_t number = 0; number < built.size(); ++number) {
    const auto placed =
        ruleDefinitions.emplace(std::move(built[number].first), std::move(built[number].second));
    numbers.Bind(number, &placed.first->second);
  }
  return failed ? LoadStatus::ListMissing : LoadStatus::Loaded;
}

}  // namespace kelda
