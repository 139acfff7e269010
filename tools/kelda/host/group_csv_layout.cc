#include "group_csv_layout.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace kelda_tool {
namespace {

constexpr const char* kSpellIdColumn = "SpellId";

// Splits "Diagnosis_12" into "Diagnosis" and 12; false for any other shape.
bool SplitNumberedName(const std::string& header, std::string& name, std::uint64_t& number) {
  std::size_t underscore = header.rfind('_');
  if (underscore == std::string::npos || underscore == 0 || underscore + 1 == header.size()) {
    return false;
  }
  std::size_t digits = header.size() - underscore - 1;
  if (digits > 9) return false;
  number = 0;
  for (std::size_t i = underscore + 1; i < header.size(); ++i) {
    char c = header[i];
    if (c < '0' || c > '9') return false;
    number = number * 10 + static_cast<std::uint64_t>(c - '0');
  }
  name = header.substr(0, underscore);
  return true;
}

const std::string& Cell(const CsvRow& row, std::size_t column) {
  static const std::string kMissing;
  return column < row.size() ? row[column] : kMissing;
}

}  // namespace

bool CsvLayout::FromHeader(const CsvRow& header, CsvLayout& layout, std::string& error) {
  layout = CsvLayout();
  layout.columnCount = header.size();
  layout.columns = header;
  bool haveSpellId = false;
  std::vector<std::vector<std::pair<std::uint64_t, std::size_t>>> numbered;
  for (std::size_t column = 0; column < header.size(); ++column) {
    const std::string& title = header[column];
    std::string name;
    std::uint64_t number = 0;
    if (title == kSpellIdColumn && !haveSpellId) {
      layout.spellIdColumn = column;
      haveSpellId = true;
    } else if (SplitNumberedName(title, name, number)) {
      auto known = std::find_if(layout.lists.begin(), layout.lists.end(),
                                [&](const ListField& list) { return list.name == name; });
      std::size_t index = static_cast<std::size_t>(known - layout.lists.begin());
      if (known == layout.lists.end()) {
        layout.lists.push_back(ListField{name, {}});
        numbered.emplace_back();
      }
      numbered[index].emplace_back(number, column);
    } else {
      layout.singles.push_back(SingleField{title, column});
    }
  }
  if (!haveSpellId) {
    error = "the header has no \"SpellId\" column";
    return false;
  }
  for (std::size_t i = 0; i < layout.lists.size(); ++i) {
    std::stable_sort(numbered[i].begin(), numbered[i].end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& entry : numbered[i]) layout.lists[i].columns.push_back(entry.second);
  }
  return true;
}

std::string BuildCsvRequest(const CsvLayout& layout, const std::string& group,
                            const std::vector<CsvRow>& rows) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  const std::string& spellId =
      rows.empty() ? std::string() : Cell(rows.front(), layout.spellIdColumn);
  writer.StartObject();
  writer.Key("Group");
  writer.String(group);
  writer.Key("Spell");
  writer.StartObject();
  writer.Key("Id");
  writer.String(spellId);
  writer.Key("Episodes");
  writer.StartArray();
  for (const CsvRow& row : rows) {
    writer.StartObject();
    for (const auto& field : layout.singles) {
      writer.Key(field.name.c_str(), static_cast<rapidjson::SizeType>(field.name.size()));
      writer.String(Cell(row, field.column));
    }
    writer.Key(kSpellIdColumn);
    writer.String(spellId);
    for (const auto& list : layout.lists) {
      writer.Key(list.name.c_str(), static_cast<rapidjson::SizeType>(list.name.size()));
      // Positions count ("GateTriggerPos", "Index" of errors): an empty
      // cell before a filled one is sent as "", only trailing ones dropped.
      std::size_t used = list.columns.size();
      while (used > 0 && Cell(row, list.columns[used - 1]).empty()) --used;
      writer.StartArray();
      for (std::size_t i = 0; i < used; ++i) writer.String(Cell(row, list.columns[i]));
      writer.EndArray();
    }
    writer.EndObject();
  }
  writer.EndArray();
  writer.EndObject();
  writer.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace kelda_tool
