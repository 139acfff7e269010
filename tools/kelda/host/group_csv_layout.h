#ifndef KELDA_TOOLS_KELDA_HOST_GROUP_CSV_LAYOUT_H_
#define KELDA_TOOLS_KELDA_HOST_GROUP_CSV_LAYOUT_H_

#include <cstddef>
#include <string>
#include <vector>

namespace kelda_tool {

using CsvRow = std::vector<std::string>;

// The columns of a flat episode extract, read from its header row:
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
  std::vector<ListField> lists;  // in order of first appearance
};

// The request for one spell of consecutive rows sharing a "SpellId".
std::string BuildCsvRequest(const CsvLayout& layout, const std::string& group,
                            const std::vector<CsvRow>& rows);

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_HOST_GROUP_CSV_LAYOUT_H_
