#ifndef KELDA_TOOLS_KELDA_HOST_GROUP_CSV_ROWS_H_
#define KELDA_TOOLS_KELDA_HOST_GROUP_CSV_ROWS_H_

#include <cstddef>
#include <memory>
#include <vector>

#include "group_csv_layout.h"
#include "group_input_plan.h"
#include "group_input_problem.h"
#include "group_run_inputs.h"
#include "group_spell_source.h"

namespace kelda_tool {

// The episode rows of a run's CSV inputs, one at a time. Used by one thread.
class CsvRowStream {
 public:
  virtual ~CsvRowStream() = default;

  // SourceStatus::Spell: `row` holds the next row.
  virtual SourceStatus Next(CsvEpisodeRow& row, std::vector<InputProblem>& problems) = 0;
};

// The rows of every input, in input order, each input's header skipped
// (the plan read it). A row without a SpellId is reported and not handed
// on; a row with more cells than its header is reported and cut to the
// header's length. Inputs the plan does not group are skipped.
std::unique_ptr<CsvRowStream> MakeInputRows(RunInputs& inputs, const InputPlan& plan,
                                            std::size_t chunkSize);

// A row's cells joined by commas, for the rejects file.
std::string JoinedCells(const CsvRow& cells);

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_HOST_GROUP_CSV_ROWS_H_
