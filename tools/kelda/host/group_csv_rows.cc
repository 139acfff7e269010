/*
 * Presents the CSV inputs of a run as one stream of episode rows, opening them one after another
 * in the order of the plan. Each call reads on from where the last one stopped, until it has a row
 * with a SpellId, has collected many problems, or has run out of inputs. An input that cannot be
 * opened, or a row that cannot be used, becomes a problem and reading goes on after it.
 */
#include "group_csv_rows.h"

#include <memory>
#include <string>
#include <utility>

#include "group_column_map.h"
#include "group_csv_reader.h"

namespace kelda_tool {
namespace {

// Compared with the problems added by the current call, between records, so one read that skips
// many records can go beyond it.
constexpr std::size_t kProblemsAtATime = 256;

class InputRows : public CsvRowStream {
 public:
  InputRows(RunInputs& inputs, const InputPlan& plan, std::size_t chunkSize)
      : inputs_(inputs), plan_(plan), chunkSize_(chunkSize) {}

  SourceStatus Next(CsvEpisodeRow& row, std::vector<InputProblem>& problems) override {
    const std::size_t problemsBefore = problems.size();
    for (;;) {
      if (!reader_ && !OpenNext(problems)) return SourceStatus::End;
      // The row is not filled in here; the reader stays open, and the next call goes on with the
      // following record.
      if (problems.size() - problemsBefore >= kProblemsAtATime) return SourceStatus::Pause;
      const std::string name = inputs_.name(current_);
      bool more = reader_->Next(record_, readProblems_);
      for (CsvReadProblem& problem : readProblems_) {
        problems.push_back(
            InputProblem::AtRow(name, problem.row, std::move(problem.reason), problem.raw));
      }
      readProblems_.clear();
      if (!more) {
        // The reader returns false both at the end and when reading broke off, so the file is
        // asked which it was.
        if (file_->failed()) problems.push_back(InputProblem::ForInput(name, file_->failure()));
        // The reader borrows the file, so it goes before the input is closed.
        reader_.reset();
        inputs_.Close(current_);
        ++current_;
        continue;
      }
      const CsvLayout& layout = *layout_;
      if (record_.cells.size() > layout.columnCount) {
        problems.push_back(InputProblem::AtRow(
            name, record_.row,
            std::to_string(record_.cells.size()) + " cells, the header has " +
                std::to_string(layout.columnCount) + "; the extra cells are not read",
            reader_->RawText()));
        // The row is still handed out, cut to the header's width: five cells under a header of
        // three lose the last two.
        record_.cells.resize(layout.columnCount);
      }
      // The length is tested first, as a short row may end before the SpellId column.
      if (layout.spellIdColumn >= record_.cells.size() ||
          Trimmed(record_.cells[layout.spellIdColumn]).empty()) {
        problems.push_back(InputProblem::AtRow(
            name, record_.row, "no SpellId: the row is not grouped", reader_->RawText()));
        continue;
      }
      // Sharing the layout lets the row outlive this input's turn in the stream.
      row.layout = layout_;
      row.cells = std::move(record_.cells);
      row.input = current_;
      row.row = record_.row;
      return SourceStatus::Spell;
    }
  }

 private:
  // Leaves current_ on the input it opened; Next moves it on once that input is used up. Inputs
  // without a layout are closed unread.
  bool OpenNext(std::vector<InputProblem>& problems) {
    for (; current_ < inputs_.size(); ++current_) {
      const InputPlan::CsvInput& planned = plan_.csvInputs[current_];
      if (!planned.layout) {
        inputs_.Close(current_);
        continue;
      }
      std::string error;
      InputFile* file = inputs_.Get(current_, error);
      if (file == nullptr) {
        problems.push_back(
            InputProblem::ForInput(inputs_.name(current_), "cannot be read: " + error));
        continue;
      }
      CsvReader::Settings settings;
      settings.delimiter = planned.delimiter;
      settings.maxRecordBytes = plan_.maxLineBytes;
      settings.chunkSize = chunkSize_;
      settings.temporaryFolder = plan_.temporaryFolder;
      reader_ = std::make_unique<CsvReader>(*file, settings);
      file_ = file;
      layout_ = planned.layout;
      // The header, as the plan read it; what was wrong there it reported.
      reader_->Next(record_, readProblems_);
      readProblems_.clear();
      return true;
    }
    return false;
  }

  RunInputs& inputs_;
  const InputPlan& plan_;
  const std::size_t chunkSize_;
  std::size_t current_ = 0;
  // Borrowed from inputs_, and used only while reader_ is set.
  InputFile* file_ = nullptr;
  std::unique_ptr<CsvReader> reader_;
  std::shared_ptr<const CsvLayout> layout_;
  CsvRecord record_;
  std::vector<CsvReadProblem> readProblems_;
};

}  // namespace

std::unique_ptr<CsvRowStream> MakeInputRows(RunInputs& inputs, const InputPlan& plan,
                                            std::size_t chunkSize) {
  return std::make_unique<InputRows>(inputs, plan, chunkSize);
}

// Cells are joined without quoting, so a,b and c as two cells give the same text as three.
std::string JoinedCells(const CsvRow& cells) {
  std::string joined;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) joined += ',';
    joined += cells[i];
  }
  return joined;
}

}  // namespace kelda_tool
