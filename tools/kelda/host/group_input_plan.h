#ifndef KELDA_TOOLS_KELDA_HOST_GROUP_INPUT_PLAN_H_
#define KELDA_TOOLS_KELDA_HOST_GROUP_INPUT_PLAN_H_

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "group_csv_layout.h"
#include "group_input_options.h"
#include "group_input_problem.h"
#include "group_mode_schema.h"
#include "group_rejects_file.h"
#include "group_run_inputs.h"
#include "group_value_normaliser.h"

namespace kelda_tool {

enum class InputFormat { JsonLines, Csv };

// How `kelda group` reads its inputs, settled before anything is grouped:
// the format, the mode, each CSV input's header and delimiter, and the
// options of the input side. Immutable once made; shared across threads.
struct InputPlan {
  struct CsvInput {
    // Null when the input is not grouped (its header has no SpellId, or
    // could not be read); that was reported when the plan was made.
    std::shared_ptr<const CsvLayout> layout;
    char delimiter = ',';
  };

  InputFormat format = InputFormat::JsonLines;
  // CSV: the "Group" of every request. JSON lines: when not empty,
  // replaces the "Group" of every request.
  std::string group;
  GroupSchema schema;
  const ModeSchema* mode = nullptr;  // CSV: the schema entry of `group`, when there is one
  std::size_t maxLineBytes = std::size_t{64} << 20;
  bool coerce = false;
  std::unique_ptr<ValueNormaliser> normaliser;  // --normalise
  std::vector<CsvInput> csvInputs;              // by input index
  std::vector<std::string> orderBy;             // --order-by columns
  bool sort = false;                            // --sort
  std::size_t sortRunBytes = std::size_t{32} << 20;
  std::string temporaryFolder;
  // CSV read from a pipe: SpellIds that come back after their spell ended
  // are found while reading (regular files are checked before the run).
  bool checkOrderWhileReading = false;
  // Why the run stops before grouping, when PrepareInputs returns 1.
  std::string stopReason;
};

// Makes the plan for `inputs` from --mode, --format (each may be empty),
// the input options and the plug-in's schema document: looks at the start
// of the first input for its format (a first non-blank line beginning with
// "{" or "[" is JSON lines, anything else CSV) and at every CSV input's
// header. Notes go to `messages` as they are met; problems found in the
// headers (counted like any input problem) to `problems`. False, with the
// reason on `messages`, when the run must stop with exit status 2: a usage
// error, a mode the header does not tell, a header --strict-header refuses.
bool MakeInputPlan(RunInputs& inputs, const std::string& mode, const std::string& format,
                   const GroupInputOptions& options, const std::string& schemaText, InputPlan& plan,
                   std::vector<InputProblem>& problems, std::FILE* messages);

// MakeInputPlan, then, for CSV inputs that are all regular files and not
// sorted, CheckSpellOrder: a SpellId that comes back after its spell ended
// stops the run before anything is grouped; each is added to `problems`,
// and the plan's `stopReason` says so. Returns the exit status to stop with
// (1 for the order, 2 for the plan), or 0 to go on.
int PrepareInputs(RunInputs& inputs, const std::string& mode, const std::string& format,
                  const GroupInputOptions& options, const std::string& schemaText, InputPlan& plan,
                  std::vector<InputProblem>& problems, std::FILE* messages);

// For a run that PrepareInputs stopped with 1: the problems on `messages`
// (the first 20) and in `rejects` (every one; `rejectsFailed` set when a
// write failed), then the stop reason.
void ReportStop(const InputPlan& plan, const std::vector<InputProblem>& problems,
                std::FILE* messages, RejectsFile* rejects, bool& rejectsFailed);

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_HOST_GROUP_INPUT_PLAN_H_
