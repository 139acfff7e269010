#ifndef KELDA_TOOLS_KELDA_HOST_GROUP_CSV_LAYOUT_H_
#define KELDA_TOOLS_KELDA_HOST_GROUP_CSV_LAYOUT_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "group_csv_reader.h"
#include "group_input_notes.h"
#include "group_value_normaliser.h"

namespace kelda_tool {

// The columns of a flat episode extract, read from its header row (see
// ReadCsvHeader for how a column names a field):
//   "SpellId"      groups consecutive rows into one spell; its value is the
//                  spell's "Id" and every episode's "SpellId";
//   NAME_N         (N decimal digits) element N of the list field NAME, such
//                  as "Diagnosis_1"; elements go in order of N; empty cells
//                  after the last filled one are left out, those before it
//                  are sent as "" (so every element keeps its position);
//   anything else  a single episode field under that name, empty text kept.
// Immutable once built; shared by every spell of its file across threads.
struct CsvLayout {
  struct SingleField {
    std::string name;
    std::size_t column;
  };
  struct ListField {
    std::string name;
    std::vector<std::size_t> columns;  // in order of element number
  };

  // False, with `error` set, when the header has no "SpellId" column.
  static bool FromHeader(const CsvRow& header, CsvLayout& layout, std::string& error);

  std::size_t columnCount = 0;
  // The header's titles as read. The output side carries input columns into
  // the results by these names (--keep-columns): keep them the header's.
  std::vector<std::string> columns;
  std::size_t spellIdColumn = 0;
  std::vector<SingleField> singles;
  std::vector<ListField> lists;             // in order of first appearance
  std::vector<std::size_t> orderByColumns;  // --order-by, most significant first
};

// One episode row of a CSV input, with the layout of its file. Rows of one
// spell may come from inputs with different layouts.
struct CsvEpisodeRow {
  std::shared_ptr<const CsvLayout> layout;
  CsvRow cells;
  std::size_t input = 0;  // index of its input in the run
  std::uint64_t row = 0;  // its row in that input, the header being row 1

  const std::string& SpellId() const;
};

// The request for one spell: its rows, which share a "SpellId". With a
// normaliser, the values of the fields grouping reads are normalised first
// and each rewrite counted in `notes`.
std::string BuildCsvRequest(const std::string& group, const std::vector<CsvEpisodeRow>& rows,
                            const ValueNormaliser* normaliser = nullptr,
                            InputNotes* notes = nullptr);

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_HOST_GROUP_CSV_LAYOUT_H_
