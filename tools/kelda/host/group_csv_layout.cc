/*
 * Builds the JSON request for one spell from its CSV rows, each read through the layout of its own
 * file. FromHeader gets such a layout from ReadCsvHeader and refuses a header without a spell id.
 * BuildCsvRequest then streams the rows in the order given, passing field values through the
 * optional normaliser just before they are written.
 */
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

// A row shorter than the header reads as if its absent cells were empty. The empty string is
// static so that the returned reference stays valid.
const std::string& Cell(const CsvRow& row, std::size_t column) {
  static const std::string kMissing;
  return column < row.size() ? row[column] : kMissing;
}

}  // namespace

// `layout` is left untouched on failure.
bool CsvLayout::FromHeader(const CsvRow& header, CsvLayout& layout, std::string& error) {
  CsvHeaderReading reading = ReadCsvHeader(header, GroupSchema(), ColumnMap());
  if (!reading.hasSpellId) {
    error = "the header has no \"SpellId\" column";
    return false;
  }
  layout = std::move(reading.layout);
  return true;
}

// Needs `layout` to be set. The reference normally points into `cells`, so it must not outlive the
// row.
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
    // `value` is shared by all calls: a returned reference holds only until the next one, so each
    // result is written before another cell is asked for.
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
    // The first row's id goes into every episode, without normalising, so it matches the spell's
    // "Id" exactly.
    writer.Key(kSpellIdColumn);
    writer.String(spellId);
    for (const auto& list : layout.lists) {
      writer.Key(list.name.c_str(), static_cast<rapidjson::SizeType>(list.name.size()));
      // Positions count ("GateTriggerPos", "Index" of errors): an empty
      // cell before a filled one is sent as "", only trailing ones dropped.
      std::size_t used = list.columns.size();
      while (used > 0 && Cell(row, list.columns[used - 1]).empty()) --used;
      // Cells "A", "", "B", "" give `used` 3 and the array ["A","","B"]; a row with all of them
      // empty gives []. The test is on the text as read, so a value the normaliser empties still
      // holds its position.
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

}  // namespace kelda_tool
