#ifndef KELDA_TOOLS_KELDA_HOST_GROUP_SPELL_SOURCE_H_
#define KELDA_TOOLS_KELDA_HOST_GROUP_SPELL_SOURCE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "group_csv_layout.h"
#include "group_input_notes.h"
#include "group_input_plan.h"
#include "group_input_problem.h"
#include "group_run_inputs.h"

namespace kelda_tool {

// One spell on its way through `kelda group`.
struct SpellWork {
  std::size_t input = 0;               // index of its input in the run
  std::uint64_t line = 0;              // JSON lines: its line; CSV: the row of its first episode
  std::string request;                 // JSON lines: the line; CSV: built by the grouping stage
  std::vector<CsvEpisodeRow> csvRows;  // CSV only: one per episode
};

enum class SourceStatus {
  Spell,  // `work` holds the next spell
  Pause,  // no spell yet: hand on the problems met so far, then ask again
  End,    // every input is read
};

// Cuts the inputs of a run into spells, in order. Used by one thread at a
// time.
class SpellSource {
 public:
  virtual ~SpellSource() = default;

  // Problems with the input go to `problems`, counts to `notes`; reading
  // goes on past them where it can.
  virtual SourceStatus Next(SpellWork& work, std::vector<InputProblem>& problems,
                            InputNotes& notes) = 0;
};

// Each non-blank line is one request; blank lines are skipped. A line
// longer than the plan's limit is reported and skipped. An input whose first
// 100 non-blank lines are none of them a JSON object is left after them,
// with a hint that it may be CSV.
std::unique_ptr<SpellSource> MakeJsonLinesSource(RunInputs& inputs, const InputPlan& plan);

// Flat CSV extracts, headers as the plan read them: consecutive rows with
// the same "SpellId" form one spell, also across the end of one input and
// the start of the next; with the plan's `sort`, every row of every input is
// first sorted by SpellId (see SortedCsvRows). `chunkSize` is the reading
// chunk.
std::unique_ptr<SpellSource> MakeCsvSource(RunInputs& inputs, const InputPlan& plan,
                                           std::size_t chunkSize = std::size_t{256} << 10);

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_HOST_GROUP_SPELL_SOURCE_H_
