// The four tables that hold plain values:
//   ValidationLists.csv.enc          list name, code            (exactly 2 fields)
//   Lists.csv.enc                    list name, code, rank      (exactly 3 fields)
//   ServiceLineToNPoC.csv.enc        service line, NPoC         (exactly 2 fields)
//   ServiceLineToOutputCode.csv.enc  service line, output code  (exactly 2 fields)
// Cells are kept byte for byte. A later row for the same key replaces the
// earlier value; a rank that does not convert is -1.
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "refdata/number_cell.h"
#include "refdata/reference_data.h"
#include "refdata/row_rule_reader.h"
#include "refdata/short_code_ids.h"

namespace kelda {
namespace {

bool LoadMapping(const std::string& path, const std::string& key,
                 boost::unordered_map<std::string, std::string>& table, FileReport* report) {
  table.clear();
  RowRuleReader reader(2, 2, report);
  if (!reader.Open(path, key, CsvOptions{})) return false;
  while (reader.NextRow()) {
    const auto& fields = reader.fields();
    if (fields[0].empty()) {
      reader.Skip(RowSkipReason::EmptyServiceLine);
      continue;
    }
    table[std::string(fields[0])] = fields[1];
  }
  return true;
}

// Whether two list names are equal. Names are short, and nearly every row
// repeats the name of the row before: names of four to eight bytes are
// compared by their first and last four bytes.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a.size() < 4 || a.size() > 8) return SameBytes(a.data(), b.data(), a.size());
  uint32_t a1 = 0;
  uint32_t a2 = 0;
  uint32_t b1 = 0;
  uint32_t b2 = 0;
  std::memcpy(&a1, a.data(), 4);
  std::memcpy(&b1, b.data(), 4);
  std::memcpy(&a2, a.data() + a.size() - 4, 4);
  std::memcpy(&b2, b.data() + b.size() - 4, 4);
  return a1 == b1 && a2 == b2;
}

}  // namespace

bool ReferenceData::LoadValidationLists(const std::string& path, FileReport* report) {
  validationLists.clear();
  RowRuleReader reader(2, 2, report);
  if (!reader.Open(path, dataKey, CsvOptions{})) return false;
  // Rows of one list usually follow each other: look the list up only when
  // the name changes.
  std::string currentName;
  ValidationList* current = nullptr;
  while (reader.NextRow()) {
    const auto& fields = reader.fields();
    if (current == nullptr || fields[0] != currentName) {
      currentName = fields[0];
      current = &validationLists[currentName];
    }
    current->insert(fields[1]);
  }
  return true;
}

bool ReferenceData::LoadLists(const std::string& path, FileReport* report) {
  return FillCodeLists(path, report, nullptr);
}

bool ReferenceData::FillCodeLists(const std::string& path, FileReport* report,
                                  CodeListNames* names) {
  codeLists.clear();
  codeDictionary.clear();
  codeListMemory.Release();
  CodeListNames gathered;
  CodeListNames& numbers = names != nullptr ? *names : gathered;
  numbers = CodeListNames();
  RowRuleReader reader(3, 3, report);
  if (!reader.Open(path, dataKey, CsvOptions{})) return false;
  // Each code is hashed once, into the dictionary; the lists take it by its
  // id. The rows of one list usually follow each other. They are gathered
  // and added when the name changes, so each list is sized once for its
  // rows instead of growing (and rehashing) step by step.
  // The lists are built aside, numbered by a compact index of their names,
  // and moved into the node table at the end, sized once: finding a name in
  // a growing node table between the rows of a large file costs a cache
  // miss per node.
  struct PendingCode {
    uint32_t id;
    uint32_t hash;
    int32_t rank;
  };
  std::vector<std::pair<std::string, CodeList>> built;
  ShortCodeIds ids(&codeDictionary);
  std::string_view currentName;
  CodeList* current = nullptr;
  std::vector<PendingCode> pending;
  auto flush = [&] {
    if (current == nullptr) return;
    // A list met again after other lists grows as usual, never by exact steps.
    if (current->empty()) {
      current->AllocateFrom(&codeListMemory);
      current->reserve(pending.size());
    }
    for (const PendingCode& code : pending) {
      current->insert_or_assign_id(codeDictionary, code.id, code.hash, code.rank);
    }
    pending.clear();
  };
  while (reader.NextRow()) {
    const auto& fields = reader.fields();
    int32_t rank = -1;
    if (!fields[2].empty()) ParseInt32Cell(fields[2], rank);  // -1 stays on failure
    if (current == nullptr || !SameName(fields[0], currentName)) {
      flush();
      // The reader's cells stay valid while the file is open.
      currentName = fields[0];
      const auto number = numbers.Add(currentName);
      if (number.second) built.emplace_back(std::string(currentName), CodeList());
      current = &built[number.first].second;
    }
    const uint32_t hash = HashCode(fields[1]);
    pending.push_back(PendingCode{ids.Intern(fields[1], hash), hash, rank});
  }
  flush();
  codeLists.reserve(built.size());
  for (size_t number = 0; number < built.size(); ++number) {
    const auto placed =
        codeLists.emplace(std::move(built[number].first), std::move(built[number].second));
    numbers.Bind(number, &placed.first->second);
  }
  return true;
}

bool ReferenceData::LoadServiceLineToNpoc(const std::string& path, FileReport* report) {
  return LoadMapping(path, dataKey, npocByServiceLine, report);
}

bool ReferenceData::LoadServiceLineToOutputCode(const std::string& path, FileReport* report) {
  return LoadMapping(path, dataKey, outputCodeByServiceLine, report);
}

}  // namespace kelda
