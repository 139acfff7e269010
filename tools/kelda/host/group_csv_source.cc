// Spells from CSV rows: consecutive rows with the same SpellId form one
// spell. A SpellId that comes back after its spell has ended is a spell cut
// in two: read from a pipe (when the plan asks), its later rows are reported
// and not grouped, since its earlier rows were answered already; regular
// files are checked before the run (CheckSpellOrder).
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "group_csv_rows.h"
#include "group_row_sorter.h"
#include "group_spell_order.h"
#include "group_spell_source.h"

namespace kelda_tool {
namespace {

// The first order-by column that differs decides: with columns 4 then 2, column 2 counts only when
// CompareOrderValues gives 0 for column 4. Each row goes by its own layout, so rows whose headers
// place the columns differently still compare. A tie gives false, which under the stable sort in
// Emit keeps the order read.
bool RowBefore(const CsvEpisodeRow& a, const CsvEpisodeRow& b) {
  const auto& columnsA = a.layout->orderByColumns;
  const auto& columnsB = b.layout->orderByColumns;
  static const std::string kEmpty;
  for (std::size_t i = 0; i < columnsA.size() && i < columnsB.size(); ++i) {
    // A row may have fewer cells than its header; a cell it lacks compares as empty text instead
    // of being read past the end.
    const std::string& valueA = columnsA[i] < a.cells.size() ? a.cells[columnsA[i]] : kEmpty;
    const std::string& valueB = columnsB[i] < b.cells.size() ? b.cells[columnsB[i]] : kEmpty;
    int order = CompareOrderValues(valueA, valueB);
    if (order != 0) return order < 0;
  }
  return false;
}

class CsvSource : public SpellSource {
 public:
  CsvSource(RunInputs& inputs, const InputPlan& plan, std::size_t chunkSize)
      : inputs_(inputs), plan_(plan) {
    std::unique_ptr<CsvRowStream> rows = MakeInputRows(inputs, plan, chunkSize);
    if (plan.sort) rows = std::make_unique<RowSorter>(std::move(rows), plan);
    rows_ = std::move(rows);
    // In the other cases ended_ stays null, and Next and Emit skip the check for returning spells.
    if (plan.checkOrderWhileReading && !plan.sort) {
      ended_ = std::make_unique<EndedSpellIndex>(plan.temporaryFolder);
    }
  }

  // Gathers rows in pending_ until a row with another SpellId, or the end, closes the spell. For
  // rows A, A, B the first call reads all three, hands out both A rows and keeps B in peek_; the
  // second call starts from B.
  SourceStatus Next(SpellWork& work, std::vector<InputProblem>& problems,
                    InputNotes& notes) override {
    for (;;) {
      if (!havePeek_) {
        SourceStatus status = finished_ ? SourceStatus::End : rows_->Next(peek_, problems);
        // pending_ is left as it is, so a later call goes on with the half-gathered spell.
        if (status == SourceStatus::Pause) return status;
        if (status == SourceStatus::End) {
          finished_ = true;
          if (pending_.empty()) return SourceStatus::End;
          Emit(work, problems, notes);
          return SourceStatus::Spell;
        }
        havePeek_ = true;
      }
      const std::string& spellId = peek_.SpellId();
      if (!pending_.empty() && spellId == pending_.front().SpellId()) {
        pending_.push_back(std::move(peek_));
        havePeek_ = false;
        continue;
      }
      // Only the first row of a returning spell is reported; those right behind it with the same
      // SpellId are dropped silently.
      if (rejecting_ && spellId == rejectedId_) {
        havePeek_ = false;
        continue;
      }
      rejecting_ = false;
      // havePeek_ stays true here: the peeked row opens the next spell, and its SpellId is looked
      // up only after Emit has recorded this one.
      if (!pending_.empty()) {
        Emit(work, problems, notes);
        return SourceStatus::Spell;
      }
      RowPlace ended;
      if (ended_ && ended_->Find(SpellIdFingerprint(spellId), ended)) {
        problems.push_back(InputProblem::AtRow(
            inputs_.name(peek_.input), peek_.row,
            "SpellId \"" + spellId + "\" comes back after its spell ended at row " +
                std::to_string(ended.row) + " of " + inputs_.name(ended.input) +
                "; the rows of a spell must be next to each other (sort the extract by "
                "SpellId, or use --sort); these rows are not grouped",
            JoinedCells(peek_.cells)));
        rejecting_ = true;
        rejectedId_ = spellId;
        havePeek_ = false;
        continue;
      }
      pending_.push_back(std::move(peek_));
      havePeek_ = false;
    }
  }

 private:
  void Emit(SpellWork& work, std::vector<InputProblem>& problems, InputNotes& notes) {
    const CsvEpisodeRow& first = pending_.front();
    work.input = first.input;
    work.line = first.row;
    work.request.clear();
    if (!plan_.sort && !plan_.orderBy.empty()) {
      std::stable_sort(pending_.begin(), pending_.end(), RowBefore);
    }
    // A spell over the limit is counted but still handed on: with maxEpisodes 3, three rows add
    // nothing and four add one. A limit of 0 turns the count off.
    if (plan_.mode != nullptr && plan_.mode->maxEpisodes > 0 &&
        pending_.size() > static_cast<std::size_t>(plan_.mode->maxEpisodes)) {
      ++notes.overEpisodeLimit[std::make_tuple(first.input, inputs_.name(first.input),
                                               plan_.mode->name, plan_.mode->maxEpisodes)];
    }
    if (ended_) {
      const CsvEpisodeRow& last = pending_.back();
      ended_->Add(SpellIdFingerprint(first.SpellId()),
                  RowPlace{static_cast<std::uint32_t>(last.input), last.row});
      if (ended_->failed() && !indexFailureReported_) {
        problems.push_back(InputProblem::ForInput(
            "--temp-dir",
            "the order of the SpellIds cannot be checked further: " + ended_->error()));
        indexFailureReported_ = true;
      }
    }
    work.csvRows = std::move(pending_);
    // A moved-from vector has no promised content, and Next takes an empty pending_ to mean that
    // no spell is open.
    pending_.clear();
  }

  // Held by reference, as is the plan: both must outlive this source.
  RunInputs& inputs_;
  const InputPlan& plan_;
  std::unique_ptr<CsvRowStream> rows_;
  std::unique_ptr<EndedSpellIndex> ended_;
  CsvEpisodeRow peek_;
  bool havePeek_ = false;
  bool finished_ = false;
  std::vector<CsvEpisodeRow> pending_;
  bool rejecting_ = false;
  std::string rejectedId_;
  bool indexFailureReported_ = false;
};

}  // namespace

std::unique_ptr<SpellSource> MakeCsvSource(RunInputs& inputs, const InputPlan& plan,
                                           std::size_t chunkSize) {
  return std::make_unique<CsvSource>(inputs, plan, chunkSize);
}

}  // namespace kelda_tool
