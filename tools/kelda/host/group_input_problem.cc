/*
 * Makes InputProblem values and turns them into message text. The public makers fix the unit and
 * pass the rest to Make, which cuts the raw text to the limit; Message later reads the unit to
 * decide whether a position is shown, and how.
 */
#include "group_input_problem.h"

#include <utility>

namespace kelda_tool {
namespace {

InputProblem Make(std::string input, InputProblem::Unit unit, std::uint64_t position,
                  std::string reason, const std::string& raw) {
  InputProblem problem;
  problem.input = std::move(input);
  problem.unit = unit;
  problem.position = position;
  problem.reason = std::move(reason);
  // Judged on the full text, before the cut below: 1024 bytes are kept whole with the flag false,
  // 1025 bytes keep the first 1024 and set it.
  problem.rawCut = raw.size() > InputProblem::kRawLimit;
  problem.raw = raw.substr(0, InputProblem::kRawLimit);
  return problem;
}

}  // namespace

InputProblem InputProblem::ForInput(std::string input, std::string reason, const std::string& raw) {
  return Make(std::move(input), Unit::Input, 0, std::move(reason), raw);
}

InputProblem InputProblem::AtLine(std::string input, std::uint64_t line, std::string reason,
                                  const std::string& raw) {
  return Make(std::move(input), Unit::Line, line, std::move(reason), raw);
}

InputProblem InputProblem::AtRow(std::string input, std::uint64_t row, std::string reason,
                                 const std::string& raw) {
  return Make(std::move(input), Unit::Row, row, std::move(reason), raw);
}

std::string InputProblem::Message() const {
  switch (unit) {
    case Unit::Line:
      return input + ":" + std::to_string(position) + ": " + reason;
    case Unit::Row:
      return input + ": row " + std::to_string(position) + ": " + reason;
    case Unit::Input:
      break;
  }
  return input + ": " + reason;
}

}  // namespace kelda_tool
