// A flat episode extract in RFC 4180 CSV, read with libcsv in strict mode:
// quoted cells may hold commas, quotes (doubled) and line breaks; spaces are
// kept as data; blank lines are skipped. The first row is the header (a
// leading UTF-8 byte-order mark is dropped). Rows are counted from 1, the
// header being row 1. A row with more cells than the header is a problem
// and its extra cells are dropped; a shorter row lacks the missing cells.
// A quoting error stops the file at that point.
#include <csv.h>

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "group_spell_source.h"

namespace kelda_tool {
namespace {

int NoSpaceCharacters(unsigned char) { return 0; }

// A row's cells as one text for the rejects file, commas between them.
std::string JoinedCells(const CsvRow& cells) {
  std::string joined;
  for (const std::string& cell : cells) {
    if (!joined.empty()) joined += ',';
    joined += cell;
  }
  return joined;
}

class CsvSource : public SpellSource {
 public:
  CsvSource(InputFile& input, std::size_t chunkSize)
      : input_(input), chunk_(chunkSize > 0 ? chunkSize : 1) {
    csv_init(&parser_, CSV_STRICT | CSV_STRICT_FINI);
    csv_set_space_func(&parser_, NoSpaceCharacters);
  }
  ~CsvSource() override { csv_free(&parser_); }
  CsvSource(const CsvSource&) = delete;
  CsvSource& operator=(const CsvSource&) = delete;

  bool Next(SpellWork& work, std::vector<InputProblem>& problems) override {
    while (ready_.empty() && !finished_) Advance();
    for (auto& problem : problems_) problems.push_back(std::move(problem));
    problems_.clear();
    if (ready_.empty()) return false;
    work.line = ready_.front().line;
    work.request.clear();
    work.layout = ready_.front().layout;
    work.rows = std::move(ready_.front().rows);
    ready_.pop_front();
    return true;
  }

 private:
  struct Pending {
    std::uint64_t line = 0;
    std::shared_ptr<const CsvLayout> layout;
    std::vector<CsvRow> rows;
  };

  static void OnCell(void* text, std::size_t length, void* self) {
    static_cast<CsvSource*>(self)->cells_.emplace_back(static_cast<const char*>(text), length);
  }
  static void OnRowEnd(int, void* self) { static_cast<CsvSource*>(self)->EndRow(); }

  // Reads one chunk and parses it; at the end of the input closes the parse
  // and hands over the last spell.
  void Advance() {
    std::size_t got = stopped_ ? 0 : input_.Read(chunk_.data(), chunk_.size());
    if (got > 0) {
      std::size_t parsed = csv_parse(&parser_, chunk_.data(), got, OnCell, OnRowEnd, this);
      if (parsed != got) StopOnError();
      return;
    }
    if (!stopped_ && csv_fini(&parser_, OnCell, OnRowEnd, this) != 0) StopOnError();
    if (input_.failed()) problems_.push_back(InputProblem::ForInput(input_.name(), "read error"));
    FinishSpell();
    finished_ = true;
  }

  void StopOnError() {
    problems_.push_back(InputProblem::AtRow(
        input_.name(), row_ + 1,
        std::string(csv_strerror(csv_error(&parser_))) + "; the rest of the file is skipped"));
    stopped_ = true;
  }

  void EndRow() {
    ++row_;
    CsvRow cells = std::move(cells_);
    cells_.clear();
    if (row_ == 1) {
      ReadHeader(cells);
      return;
    }
    if (!layout_) return;
    if (cells.size() > layout_->columnCount) {
      problems_.push_back(InputProblem::AtRow(input_.name(), row_,
                                              std::to_string(cells.size()) +
                                                  " cells, the header has " +
                                                  std::to_string(layout_->columnCount),
                                              JoinedCells(cells)));
      cells.resize(layout_->columnCount);
    }
    const std::string spellId =
        layout_->spellIdColumn < cells.size() ? cells[layout_->spellIdColumn] : std::string();
    if (!pending_.rows.empty() && spellId != currentSpellId_) FinishSpell();
    if (pending_.rows.empty()) {
      pending_.line = row_;
      pending_.layout = layout_;
      currentSpellId_ = spellId;
    }
    pending_.rows.push_back(std::move(cells));
  }

  void ReadHeader(CsvRow& header) {
    static const std::string kByteOrderMark = "\xEF\xBB\xBF";
    if (!header.empty() && header[0].compare(0, kByteOrderMark.size(), kByteOrderMark) == 0) {
      header[0].erase(0, kByteOrderMark.size());
    }
    auto layout = std::make_shared<CsvLayout>();
    std::string error;
    if (!CsvLayout::FromHeader(header, *layout, error)) {
      problems_.push_back(InputProblem::ForInput(input_.name(), error + "; the file is skipped",
                                                 JoinedCells(header)));
      stopped_ = true;
      return;
    }
    layout_ = std::move(layout);
  }

  void FinishSpell() {
    if (pending_.rows.empty()) return;
    ready_.push_back(std::move(pending_));
    pending_ = Pending();
  }

  InputFile& input_;
  std::vector<char> chunk_;
  csv_parser parser_{};
  CsvRow cells_;
  std::uint64_t row_ = 0;
  std::shared_ptr<const CsvLayout> layout_;
  Pending pending_;
  std::string currentSpellId_;
  std::deque<Pending> ready_;
  std::vector<InputProblem> problems_;
  bool stopped_ = false;
  bool finished_ = false;
};

}  // namespace

std::unique_ptr<SpellSource> MakeCsvSource(InputFile& input, std::size_t chunkSize) {
  return std::make_unique<CsvSource>(input, chunkSize);
}

}  // namespace kelda_tool
