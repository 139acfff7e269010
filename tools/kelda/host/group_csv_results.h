#ifndef KELDA_TOOLS_KELDA_HOST_GROUP_CSV_RESULTS_H_
#define KELDA_TOOLS_KELDA_HOST_GROUP_CSV_RESULTS_H_

#include <cstddef>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "group_csv_layout.h"

namespace kelda_tool {

// The CSV outputs of `kelda group`, written from the plug-in's answers.
//
// Results (--output-format csv), one row per episode:
//   SpellId, Id, Success, DominantServiceLine, DominantNpoc, ServiceLine
//   (codes joined by ";"), Errors (each Field/Message/Value/Index, joined
//   by "|"), SpellSuccess, SpellDominantServiceLine, SpellDominantNpoc,
//   SpellErrors, then one column per --extra name (the episode's value, a
//   list joined by ";") and one per --keep-columns name (the episode's input
//   cell). Cells are RFC 4180: quoted when they hold a comma, a quote or a
//   line break, quotes doubled.
// Errors (--errors FILE), one row per error, spell-level ones with an empty
// EpisodeId: SpellId, EpisodeId, Field, Message, Value, Index.

struct CsvResultColumns {
  std::vector<std::string> extras;  // --extra
  std::vector<std::string> kept;    // --keep-columns
};

std::string CsvResultHeader(const CsvResultColumns& columns = CsvResultColumns());

// Appends the rows of one answer for the spell `spellId`. `keptCells[i]`
// holds episode i's cells for the kept columns (missing ones are empty).
void AppendCsvResultRows(const rapidjson::Value& response, const std::string& spellId,
                         std::string& out, const CsvResultColumns& columns = CsvResultColumns(),
                         const std::vector<std::vector<std::string>>& keptCells = {});

const char* CsvErrorsHeader();

// Appends one row per error of the answer, the spell's first.
void AppendCsvErrorRows(const rapidjson::Value& response, const std::string& spellId,
                        std::string& out);

// The cells of `names` in each of `rows`, for the kept columns; a name the
// layout lacks goes to `missing` (once) and gives empty cells.
std::vector<std::vector<std::string>> KeptCells(const CsvLayout& layout,
                                                const std::vector<CsvRow>& rows,
                                                const std::vector<std::string>& names,
                                                std::vector<std::string>& missing);

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_HOST_GROUP_CSV_RESULTS_H_
