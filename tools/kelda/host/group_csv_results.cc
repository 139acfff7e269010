/*
 * Turns one JSON answer, already parsed, into CSV text appended to a string the caller owns.
 * Values are pulled out of the JSON by the small helpers below, which give empty text where a
 * member is absent or of an unexpected type, so an incomplete answer still yields rows of full
 * width. Quoting happens in one place, as a cell is appended. The two header functions and the two
 * row functions agree on column order only because both are written in the same sequence, so a
 * column has to be added to both. No state is kept between calls.
 */
#include "group_csv_results.h"

#include <algorithm>

namespace kelda_tool {
namespace {

// A string is copied by its stored length, so a NUL inside it survives, and a boolean becomes
// "true" or "false". Numbers, nulls, lists and objects give empty text, the same as an absent
// member.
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

// A field as one cell: a text as it is, a list joined by ";".
std::string FieldCell(const rapidjson::Value& object, const char* name) {
  // Anything but a list is left to StringMember. Within a list, entries that are not strings are
  // passed over without leaving a separator: ["100", 5, "300"] gives 100;300.
  if (!object.IsObject()) return std::string();
  auto found = object.FindMember(name);
  if (found == object.MemberEnd() || !found->value.IsArray()) return StringMember(object, name);
  std::string joined;
  // A flag rather than a test for empty text, because a code may itself be empty: ["", "300"] has
  // to give ;300 and not 300.
  bool first = true;
  for (const auto& code : found->value.GetArray()) {
    if (!code.IsString()) continue;
    if (!first) joined += ';';
    joined.append(code.GetString(), code.GetStringLength());
    first = false;
  }
  return joined;
}

// Null when there is no list of errors; an empty list is returned as it is and the callers' loops
// then run zero times. The pointer leads into the caller's document and is good only while that is
// unchanged.
const rapidjson::Value* Errors(const rapidjson::Value& object) {
  if (!object.IsObject()) return nullptr;
  auto found = object.FindMember("Errors");
  if (found == object.MemberEnd() || !found->value.IsArray()) return nullptr;
  return &found->value;
}

// Each error as Field/Message/Value/Index, joined by "|".
std::string JoinedErrors(const rapidjson::Value& object) {
  std::string joined;
  const rapidjson::Value* errors = Errors(object);
  if (errors == nullptr) return joined;
  for (const auto& error : errors->GetArray()) {
    // Testing for empty text is enough here, since an error always adds at least its three
    // slashes. One with only Field "A" and Message "b" gives A/b//.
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
  // For example, the cell a"b,c is written as "a""b,c".
  out += '"';
  for (char c : cell) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// Writes separators only between cells, with none before or after, so the caller adds the comma or
// line break that follows.
void AppendCells(std::initializer_list<std::string> cells, std::string& out) {
  bool first = true;
  for (const std::string& cell : cells) {
    if (!first) out += ',';
    AppendCell(cell, out);
    first = false;
  }
}

void AppendErrors(const rapidjson::Value& record, const std::string& spellId,
                  const std::string& episodeId, std::string& out) {
  const rapidjson::Value* errors = Errors(record);
  if (errors == nullptr) return;
  for (const auto& error : errors->GetArray()) {
    AppendCells({spellId, episodeId, StringMember(error, "Field"), StringMember(error, "Message"),
                 StringMember(error, "Value"), StringMember(error, "Index")},
                out);
    out += '\n';
  }
}

}  // namespace

std::string CsvResultHeader(const CsvResultColumns& columns) {
  std::string header =
      "SpellId,Id,Success,DominantServiceLine,DominantNpoc,ServiceLine,Errors,"
      "SpellSuccess,SpellDominantServiceLine,SpellDominantNpoc,SpellErrors";
  // Extras come before kept columns, the order in which AppendCsvResultRows writes their cells.
  // Names are quoted like other cells, as they may hold a comma.
  for (const auto* names : {&columns.extras, &columns.kept}) {
    for (const std::string& name : *names) {
      header += ',';
      AppendCell(name, header);
    }
  }
  return header + "\n";
}

void AppendCsvResultRows(const rapidjson::Value& response, const std::string& spellId,
                         std::string& out, const CsvResultColumns& columns,
                         const std::vector<std::vector<std::string>>& keptCells) {
  if (!response.IsObject()) return;
  auto episodes = response.FindMember("Episodes");
  if (episodes == response.MemberEnd() || !episodes->value.IsArray()) return;
  // The spell's four cells are the same on each of its rows, so they are built once. They are
  // already quoted and separated, and are later added as plain text; passing them through
  // AppendCell would turn them into a single cell.
  std::string spellTail;
  AppendCells({StringMember(response, "Success"), StringMember(response, "DominantServiceLine"),
               StringMember(response, "DominantNpoc"), JoinedErrors(response)},
              spellTail);
  std::size_t index = 0;
  for (const auto& episode : episodes->value.GetArray()) {
    AppendCells(
        {spellId, StringMember(episode, "Id"), StringMember(episode, "Success"),
         StringMember(episode, "DominantServiceLine"), StringMember(episode, "DominantNpoc"),
         FieldCell(episode, "ServiceLine"), JoinedErrors(episode)},
        out);
    out += ',';
    out += spellTail;
    for (const std::string& name : columns.extras) {
      out += ',';
      AppendCell(FieldCell(episode, name.c_str()), out);
    }
    for (std::size_t i = 0; i < columns.kept.size(); ++i) {
      // The comma is written even when no kept cell exists for this episode, so that the row has
      // as many columns as the header.
      out += ',';
      if (index < keptCells.size() && i < keptCells[index].size()) {
        AppendCell(keptCells[index][i], out);
      }
    }
    out += '\n';
    // Counts each element of Episodes, whatever it holds, because keptCells is matched to episodes
    // by position alone.
    ++index;
  }
}

const char* CsvErrorsHeader() { return "SpellId,EpisodeId,Field,Message,Value,Index\n"; }

void AppendCsvErrorRows(const rapidjson::Value& response, const std::string& spellId,
                        std::string& out) {
  if (!response.IsObject()) return;
  // Done before Episodes is looked at, so the spell's own errors are written even when the answer
  // has no episodes.
  AppendErrors(response, spellId, std::string(), out);
  auto episodes = response.FindMember("Episodes");
  if (episodes == response.MemberEnd() || !episodes->value.IsArray()) return;
  for (const auto& episode : episodes->value.GetArray()) {
    AppendErrors(episode, spellId, StringMember(episode, "Id"), out);
  }
}

std::vector<std::vector<std::string>> KeptCells(const CsvLayout& layout,
                                                const std::vector<CsvRow>& rows,
                                                const std::vector<std::string>& names,
                                                std::vector<std::string>& missing) {
  std::vector<std::size_t> indexes;
  for (const std::string& name : names) {
    auto found = std::find(layout.columns.begin(), layout.columns.end(), name);
    if (found == layout.columns.end()) {
      missing.push_back(name);
      // One past the last column stands for a missing name. It keeps indexes in step with names,
      // and the bounds check below turns it into an empty cell for rows no longer than the header.
      indexes.push_back(layout.columns.size());
    } else {
      indexes.push_back(static_cast<std::size_t>(found - layout.columns.begin()));
    }
  }
  std::vector<std::vector<std::string>> cells;
  for (const CsvRow& row : rows) {
    cells.emplace_back();
    for (std::size_t index : indexes) {
      // The check also covers rows shorter than the header. With columns Id, A and names A, X, the
      // indexes are 1 and 2, and the row 7,b gives b and an empty cell.
      cells.back().push_back(index < row.size() ? row[index] : std::string());
    }
  }
  return cells;
}

}  // namespace kelda_tool
