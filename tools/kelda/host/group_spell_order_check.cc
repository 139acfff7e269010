#include "group_spell_order_check.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <utility>

#include "group_csv_rows.h"
#include "group_run_inputs.h"
#include "group_spell_order.h"

namespace kelda_tool {
namespace {

// Problems kept with their rows; beyond them only counted.
constexpr std::size_t kProblemsKept = 10000;
// Possible returns carried from the first reading to the second, and
// followed by their SpellIds there.
constexpr std::size_t kCandidatesKept = std::size_t{1} << 16;
constexpr std::size_t kChunkSize = std::size_t{1} << 20;

// Every row of the inputs, the problems of reading left to the run itself.
template <typename Visit>
void ForEachRow(const std::vector<std::string>& paths, const InputPlan& plan, Visit visit) {
  RunInputs inputs(paths);
  std::unique_ptr<CsvRowStream> rows = MakeInputRows(inputs, plan, kChunkSize);
  CsvEpisodeRow row;
  std::vector<InputProblem> ignored;
  for (;;) {
    SourceStatus status = rows->Next(row, ignored);
    ignored.clear();
    if (status == SourceStatus::End) return;
    if (status == SourceStatus::Spell) visit(row);
  }
}

// Calls `start(row)` on the first row of each run of rows sharing a
// SpellId and `end(last)` on the last row of a run, in order.
template <typename Start, typename End>
void ForEachRun(const std::vector<std::string>& paths, const InputPlan& plan, Start start,
                End end) {
  bool any = false;
  std::string current;
  RowPlace last;
  ForEachRow(paths, plan, [&](const CsvEpisodeRow& row) {
    RowPlace here{static_cast<std::uint32_t>(row.input), row.row};
    if (any && row.SpellId() == current) {
      last = here;
      return;
    }
    if (any) end(current, last);
    start(row, here);
    current = row.SpellId();
    last = here;
    any = true;
  });
  if (any) end(current, last);
}

}  // namespace

// The first reading keeps the fingerprints of ended spells in a Bloom filter
// of about one bit per byte of input (at most 16 MiB); a spell whose
// fingerprint the filter may hold is a candidate. The second reading follows
// only the candidates, by their SpellIds, and tells the true returns.
SpellOrderCheck CheckSpellOrder(const std::vector<std::string>& paths, const InputPlan& plan,
                                std::uint64_t filterBits) {
  SpellOrderCheck check;
  std::uint64_t bytes = 0;
  for (const std::string& path : paths) {
    const std::int64_t size = InputFile::KnownSize(path);
    if (size > 0) bytes += static_cast<std::uint64_t>(size);
  }
  std::vector<std::uint64_t> candidates;
  std::uint64_t candidatesLeft = 0;
  {
    FingerprintFilter ended(
        filterBits != 0 ? filterBits : std::min<std::uint64_t>(bytes, std::uint64_t{1} << 27));
    ForEachRun(
        paths, plan,
        [&](const CsvEpisodeRow& row, RowPlace) {
          std::uint64_t fingerprint = SpellIdFingerprint(row.SpellId());
          if (!ended.MayHold(fingerprint)) return;
          if (candidates.size() < kCandidatesKept) {
            candidates.push_back(fingerprint);
          } else {
            ++candidatesLeft;
          }
        },
        [&](const std::string& spellId, RowPlace) { ended.Add(SpellIdFingerprint(spellId)); });
  }
  if (candidates.empty()) return check;
  std::sort(candidates.begin(), candidates.end());
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());

  struct Seen {
    std::string spellId;
    RowPlace ended;
    bool over = false;  // its spell has ended
  };
  std::unordered_map<std::uint64_t, Seen> seen;
  RunInputs names(paths);
  std::uint64_t found = 0;
  ForEachRun(
      paths, plan,
      [&](const CsvEpisodeRow& row, RowPlace here) {
        std::uint64_t fingerprint = SpellIdFingerprint(row.SpellId());
        if (!std::binary_search(candidates.begin(), candidates.end(), fingerprint)) return;
        auto earlier = seen.find(fingerprint);
        if (earlier != seen.end() && earlier->second.over &&
            earlier->second.spellId == row.SpellId()) {
          ++found;
          if (check.problems.size() < kProblemsKept) {
            check.problems.push_back(InputProblem::AtRow(
                names.name(here.input), here.row,
                "SpellId \"" + row.SpellId() + "\" comes back after its spell ended at row " +
                    std::to_string(earlier->second.ended.row) + " of " +
                    names.name(earlier->second.ended.input) +
                    "; the rows of a spell must be next to each other (sort the extract by "
                    "SpellId, or use --sort)",
                JoinedCells(row.cells)));
          }
        }
        seen[fingerprint] = Seen{row.SpellId(), here, false};
      },
      [&](const std::string& spellId, RowPlace last) {
        auto known = seen.find(SpellIdFingerprint(spellId));
        if (known == seen.end() || known->second.spellId != spellId) return;
        known->second.ended = last;
        known->second.over = true;
      });
  check.more = found - check.problems.size();
  // Beyond the candidates kept, returns are likely but not confirmed.
  if (found > 0) check.unconfirmed = candidatesLeft;
  check.incomplete = found == 0 && candidatesLeft > 0;
  return check;
}

}  // namespace kelda_tool
