// JSON lines: one request per line, as the plug-in takes it. A line holding
// only spaces, tabs or a carriage return is blank and skipped.
#include <memory>
#include <string>
#include <vector>

#include "group_spell_source.h"

namespace kelda_tool {
namespace {

bool IsBlank(const std::string& line) {
  return line.find_first_not_of(" \t\r") == std::string::npos;
}

class JsonLinesSource : public SpellSource {
 public:
  explicit JsonLinesSource(InputFile& input) : input_(input), lines_(input) {}

  bool Next(SpellWork& work, std::vector<InputProblem>& problems) override {
    while (lines_.Next(work.request)) {
      if (IsBlank(work.request)) continue;
      work.line = lines_.lineNumber();
      work.layout.reset();
      work.rows.clear();
      return true;
    }
    if (input_.failed()) problems.push_back(InputProblem::ForInput(input_.name(), "read error"));
    return false;
  }

 private:
  InputFile& input_;
  LineReader lines_;
};

}  // namespace

std::unique_ptr<SpellSource> MakeJsonLinesSource(InputFile& input) {
  return std::make_unique<JsonLinesSource>(input);
}

}  // namespace kelda_tool
