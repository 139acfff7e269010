#include "group_csv_layout.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "group_column_map.h"
#include "group_csv_header.h"

namespace kelda_tool {
namespace {

constexpr const char* kSpellIdColumn = "SpellId";

const std::string& Cell(const CsvRow& row, std::size_t column) {
  static const std::string kMissing;
  return column < row.size() ? row[column] : kMissing;
}

std::string StringMember(const rapidjson::Value& object, const char* name) {
  if (!object.IsObject()) return std::string();
  auto found = object.FindMember(name);
  if (found == object.MemberEnd()) return std::string();
  if (found->value.IsString()) {
    return std::string(found->value.GetString(), found->value.GetStringLength());
  }
  if (found->value.IsBool()) return found->value.GetBool() ? "true" : "false";
  return std::string();
}

std::string JoinedList(const rapidjson::Value& object, const char* name) {
  std::string joined;
  if (!object.IsObject()) return joined;
  auto found = object.FindMember(name);
  if (found == object.MemberEnd() || !found->value.IsArray()) return joined;
  for (const auto& code : found->value.GetArray()) {
    if (!code.IsString()) continue;
    if (!joined.empty()) joined += ';';
    joined.append(code.GetString(), code.GetStringLength());
  }
  return joined;
}

// Each error as Field/Message/Value/Index, joined by "|".
std::string JoinedErrors(const rapidjson::Value& object) {
  std::string joined;
  if (!object.IsObject()) return joined;
  auto found = object.FindMember("Errors");
  if (found == object.MemberEnd() || !found->value.IsArray()) return joined;
  for (const auto& error : found->value.GetArray()) {
    if (!joined.empty()) joined += '|';
    joined += StringMember(error, "Field") + '/' + StringMember(error, "Message") + '/' +
              StringMember(error, "Value") + '/' + StringMember(error, "Index");
  }
  return joined;
}

// RFC 4180: a cell holding a comma, a quote or a line break is quoted, and
// its quotes doubled.
void AppendCell(const std::string& cell, std::string& out) {
  if (cell.find_first_of(",\"\r\n") == std::string::npos) {
    out += cell;
    return;
  }
  out += '"';
  for (char c : cell) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace

bool CsvLayout::FromHeader(const CsvRow& header, CsvLayout& layout, std::string& error) {
  CsvHeaderReading reading = ReadCsvHeader(header, GroupSchema(), ColumnMap());
  if (!reading.hasSpellId) {
    error = "the header has no \"SpellId\" column";
    return false;
  }
  layout = std::move(reading.layout);
  return true;
}

const std::string& CsvEpisodeRow::SpellId() const { return Cell(cells, layout->spellIdColumn); }

std::string BuildCsvRequest(const std::string& group, const std::vector<CsvEpisodeRow>& rows,
                            const ValueNormaliser* normaliser, InputNotes* notes) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  // The spell's Id is sent as read: it is what the result rows carry.
  const std::string& spellId = rows.empty() ? std::string() : rows.front().SpellId();
  std::string value;
  // The cell as sent: normalised when asked.
  auto cell = [&](const CsvRow& cells, std::size_t column,
                  const std::string& field) -> const std::string& {
    const std::string& text = Cell(cells, column);
    if (normaliser == nullptr) return text;
    value = text;
    if (normaliser->Normalise(field, value) && notes != nullptr) ++notes->normalised[field];
    return value;
  };
  writer.StartObject();
  writer.Key("Group");
  writer.String(group);
  writer.Key("Spell");
  writer.StartObject();
  writer.Key("Id");
  writer.String(spellId);
  writer.Key("Episodes");
  writer.StartArray();
  for (const CsvEpisodeRow& episode : rows) {
    const CsvLayout& layout = *episode.layout;
    const CsvRow& row = episode.cells;
    writer.StartObject();
    for (const auto& field : layout.singles) {
      writer.Key(field.name.c_str(), static_cast<rapidjson::SizeType>(field.name.size()));
      writer.String(cell(row, field.column, field.name));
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
      for (std::size_t i = 0; i < used; ++i) writer.String(cell(row, list.columns[i], list.name));
      writer.EndArray();
    }
    writer.EndObject();
  }
  writer.EndArray();
  writer.EndObject();
  writer.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize());
}

const char* CsvResultHeader() {
  return "SpellId,Id,Success,DominantServiceLine,DominantNpoc,ServiceLine,Errors,"
         "SpellSuccess,SpellDominantServiceLine,SpellDominantNpoc,SpellErrors\n";
}

void AppendCsvResultRows(const rapidjson::Value& response, const std::string& spellId,
                         std::string& out) {
  if (!response.IsObject()) return;
  auto episodes = response.FindMember("Episodes");
  if (episodes == response.MemberEnd() || !episodes->value.IsArray()) return;
  std::string spellPart = StringMember(response, "Success");
  std::string spellTail;
  AppendCell(spellPart, spellTail);
  spellTail += ',';
  AppendCell(StringMember(response, "DominantServiceLine"), spellTail);
  spellTail += ',';
  AppendCell(StringMember(response, "DominantNpoc"), spellTail);
  spellTail += ',';
  AppendCell(JoinedErrors(response), spellTail);
  for (const auto& episode : episodes->value.GetArray()) {
    AppendCell(spellId, out);
    out += ',';
    AppendCell(StringMember(episode, "Id"), out);
    out += ',';
    AppendCell(StringMember(episode, "Success"), out);
    out += ',';
    AppendCell(StringMember(episode, "DominantServiceLine"), out);
    out += ',';
    AppendCell(StringMember(episode, "DominantNpoc"), out);
    out += ',';
    AppendCell(JoinedList(episode, "ServiceLine"), out);
    out += ',';
    AppendCell(JoinedErrors(episode), out);
    out += ',';
    out += spellTail;
    out += '\n';
  }
}

}  // namespace kelda_tool
