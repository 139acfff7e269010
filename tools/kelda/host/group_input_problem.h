#ifndef KELDA_TOOLS_KELDA_HOST_GROUP_INPUT_PROBLEM_H_
#define KELDA_TOOLS_KELDA_HOST_GROUP_INPUT_PROBLEM_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace kelda_tool {

// One problem with the input of `kelda group`, in parts, so that it can be
// shown as a message and written to the rejects file (--rejects) from which
// the source is fixed.
struct InputProblem {
  // The raw text kept is cut to this many bytes.
  static constexpr std::size_t kRawLimit = 1024;

  // Where `position` counts: a line of a JSON-lines input, a row of a CSV
  // input (the header being row 1), or nowhere (the input as a whole).
  enum class Unit { Input, Line, Row };

  std::string input;  // the path as given, or "<stdin>"
  Unit unit = Unit::Input;
  std::uint64_t position = 0;
  std::string reason;
  std::string raw;      // the line or row as read, at most kRawLimit bytes
  bool rawCut = false;  // the line or row was longer than `raw`

  static InputProblem ForInput(std::string input, std::string reason,
                               const std::string& raw = std::string());
  static InputProblem AtLine(std::string input, std::uint64_t line, std::string reason,
                             const std::string& raw = std::string());
  static InputProblem AtRow(std::string input, std::uint64_t row, std::string reason,
                            const std::string& raw = std::string());

  // "spells.jsonl:5: not a grouping request", "episodes.csv: row 3: ...",
  // "missing.jsonl: read error".
  std::string Message() const;
};

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_HOST_GROUP_INPUT_PROBLEM_H_
