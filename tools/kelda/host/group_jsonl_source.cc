// JSON lines: one request per line, as the plug-in takes it. A line holding
// only spaces, tabs or a carriage return is blank and skipped.
#include <memory>
#include <string>
#include <vector>

#include "group_spell_source.h"

namespace kelda_tool {
namespace {

// Lines looked at before deciding that an input is not JSON lines.
constexpr std::uint64_t kLinesToTell = 100;
// Problems handed on at a time.
constexpr std::size_t kProblemsAtATime = 256;

bool IsBlank(const std::string& line) {
  return line.find_first_not_of(" \t\r") == std::string::npos;
}

// Looks at the first character only, so a line of broken JSON that starts with "{" still counts as
// an object.
bool BeginsAnObject(const std::string& line) {
  std::size_t first = line.find_first_not_of(" \t\r");
  return first != std::string::npos && line[first] == '{';
}

// Whole mebibytes are shortened: 67108864 gives "64 MiB", 1048577 gives "1048577 bytes".
std::string Size(std::uint64_t bytes) {
  if (bytes >= (std::uint64_t{1} << 20) && bytes % (std::uint64_t{1} << 20) == 0) {
    return std::to_string(bytes >> 20) + " MiB";
  }
  return std::to_string(bytes) + " bytes";
}

class JsonLinesSource : public SpellSource {
 public:
  JsonLinesSource(RunInputs& inputs, const InputPlan& plan) : inputs_(inputs), plan_(plan) {}

  SourceStatus Next(SpellWork& work, std::vector<InputProblem>& problems, InputNotes&) override {
    const std::size_t problemsBefore = problems.size();
    for (;;) {
      if (!lines_ && !OpenNext(problems)) return SourceStatus::End;
      // Checked before a line is read, so a pause loses none; the open reader stays in place and
      // the next call goes on from there.
      if (problems.size() - problemsBefore >= kProblemsAtATime) return SourceStatus::Pause;
      if (!lines_->Next(work.request)) {
        FinishInput(problems, false);
        continue;
      }
      if (IsBlank(work.request)) continue;
      if (lines_->tooLong()) {
        problems.push_back(InputProblem::AtLine(
            inputs_.name(current_), lines_->lineNumber(),
            "a line of " + std::to_string(lines_->lineBytes()) + " bytes, longer than " +
                Size(plan_.maxLineBytes) + " (--max-line-bytes); skipped",
            work.request));
        // Set by hand because InputProblem judges only the text it is given, not the length of the
        // line in the input.
        problems.back().rawCut = true;
        continue;
      }
      // Filled in before the check below, which may call FinishInput and so drop the reader and
      // move current_ on. The hundredth line is still returned as a spell with its own input and
      // line number.
      work.input = current_;
      work.line = lines_->lineNumber();
      work.csvRows.clear();
      if (looked_ < kLinesToTell) {
        ++looked_;
        sawObject_ = sawObject_ || BeginsAnObject(work.request);
        if (looked_ == kLinesToTell && !sawObject_) FinishInput(problems, true);
      }
      return SourceStatus::Spell;
    }
  }

 private:
  // Passes over inputs that cannot be opened, with one problem for each, and returns false once
  // none is left.
  bool OpenNext(std::vector<InputProblem>& problems) {
    while (current_ < inputs_.size()) {
      std::string error;
      InputFile* file = inputs_.Get(current_, error);
      if (file != nullptr) {
        lines_ = std::make_unique<LineReader>(*file, LineReader::kChunkSize, plan_.maxLineBytes);
        file_ = file;
        looked_ = 0;
        sawObject_ = false;
        return true;
      }
      problems.push_back(
          InputProblem::ForInput(inputs_.name(current_), "cannot be read: " + error));
      ++current_;
    }
    return false;
  }

  // Ends the current input: at its end, or early when it does not look like
  // JSON lines.
  void FinishInput(std::vector<InputProblem>& problems, bool early) {
    const std::string name = inputs_.name(current_);
    // Asked before the input is closed below; the reader returns false for a failed read as well
    // as for the end.
    if (file_->failed()) problems.push_back(InputProblem::ForInput(name, file_->failure()));
    // An input with no line looked at is not reported. Three lines of CSV give "no line is" at the
    // end of the input, a hundred give the early form.
    if (looked_ > 0 && !sawObject_) {
      problems.push_back(InputProblem::ForInput(
          name, std::string(early ? "none of the first 100 lines is" : "no line is") +
                    " a JSON object: this does not look like JSON lines; is it CSV? "
                    "(--format csv)" +
                    (early ? "; the rest of the input is skipped" : "")));
    }
    // The reader was built on the file, so it goes before the file is closed.
    lines_.reset();
    file_ = nullptr;
    inputs_.Close(current_);
    ++current_;
  }

  RunInputs& inputs_;
  const InputPlan& plan_;
  std::size_t current_ = 0;
  InputFile* file_ = nullptr;
  std::unique_ptr<LineReader> lines_;
  std::uint64_t looked_ = 0;
  bool sawObject_ = false;
};

}  // namespace

std::unique_ptr<SpellSource> MakeJsonLinesSource(RunInputs& inputs, const InputPlan& plan) {
  return std::make_unique<JsonLinesSource>(inputs, plan);
}

}  // namespace kelda_tool
