#ifndef KELDA_TOOLS_KELDA_HOST_GROUP_SPELL_SOURCE_H_
#define KELDA_TOOLS_KELDA_HOST_GROUP_SPELL_SOURCE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "group_csv_layout.h"
#include "group_input_file.h"
#include "group_input_problem.h"

namespace kelda_tool {

// One spell on its way through `kelda group`.
struct SpellWork {
  std::size_t input = 0;   // index of its input in the run
  std::uint64_t line = 0;  // JSON lines: its line; CSV: the row of its first episode
  std::string request;     // JSON lines: the line; CSV: built by the grouping stage
  std::shared_ptr<const CsvLayout> layout;  // CSV only
  std::vector<CsvRow> rows;                 // CSV only: one per episode
};

// Cuts one input into spells. Used by one thread at a time, in input order.
class SpellSource {
 public:
  virtual ~SpellSource() = default;

  // Fills `work` (its `input` is left alone) with the next spell; false at
  // the end of the input. Problems with the input go to `problems`;
  // reading goes on past them where it can.
  virtual bool Next(SpellWork& work, std::vector<InputProblem>& problems) = 0;
};

// Each non-blank line is one request; blank lines are skipped.
std::unique_ptr<SpellSource> MakeJsonLinesSource(InputFile& input);

// A flat CSV extract with a header row (see CsvLayout); consecutive rows with
// the same "SpellId" form one spell. The input is read `chunkSize` bytes at
// a time.
std::unique_ptr<SpellSource> MakeCsvSource(InputFile& input,
                                           std::size_t chunkSize = std::size_t{256} * 1024);

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_HOST_GROUP_SPELL_SOURCE_H_
