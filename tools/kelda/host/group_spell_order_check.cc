#include "group_spell_order_check.h"

#include <map>
#include <memory>
#include <utility>

#include "group_csv_rows.h"
#include "group_run_inputs.h"
#include "group_spell_order.h"

namespace kelda_tool {
namespace {

// Candidates kept with their places; beyond them only counted.
constexpr std::size_t kCandidatesKept = 10000;
constexpr std::size_t kChunkSize = std::size_t{1} << 20;

std::uint64_t Key(RowPlace place) {
  return (static_cast<std::uint64_t>(place.input) << 40) | place.row;
}

struct Candidate {
  RowPlace ended;  // the last row of the earlier spell
  RowPlace back;   // the first row where it comes back
};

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

}  // namespace

SpellOrderCheck CheckSpellOrder(const std::vector<std::string>& paths, const InputPlan& plan) {
  SpellOrderCheck check;
  std::vector<Candidate> candidates;
  {
    EndedSpellIndex ended(plan.temporaryFolder);
    bool any = false;
    std::string current;
    RowPlace last;
    ForEachRow(paths, plan, [&](const CsvEpisodeRow& row) {
      const std::string& spellId = row.SpellId();
      RowPlace here{static_cast<std::uint32_t>(row.input), row.row};
      if (any && spellId == current) {
        last = here;
        return;
      }
      if (any) ended.Add(SpellIdFingerprint(current), last);
      RowPlace earlier;
      if (ended.Find(SpellIdFingerprint(spellId), earlier)) {
        if (candidates.size() < kCandidatesKept) {
          candidates.push_back(Candidate{earlier, here});
        } else {
          ++check.more;
        }
      }
      current = spellId;
      last = here;
      any = true;
    });
    if (ended.failed()) {
      check.error = ended.error();
      return check;
    }
  }
  if (candidates.empty()) return check;

  // The SpellIds at the candidates' rows, to compare them.
  std::map<std::uint64_t, std::string> wanted;
  for (const Candidate& candidate : candidates) {
    wanted.emplace(Key(candidate.ended), std::string());
    wanted.emplace(Key(candidate.back), std::string());
  }
  std::map<std::uint64_t, std::string> raw;
  ForEachRow(paths, plan, [&](const CsvEpisodeRow& row) {
    auto found = wanted.find(Key(RowPlace{static_cast<std::uint32_t>(row.input), row.row}));
    if (found == wanted.end()) return;
    found->second = row.SpellId();
    raw[found->first] = JoinedCells(row.cells);
  });
  RunInputs names(paths);
  for (const Candidate& candidate : candidates) {
    const std::string& earlier = wanted[Key(candidate.ended)];
    const std::string& back = wanted[Key(candidate.back)];
    if (earlier != back) continue;
    check.problems.push_back(InputProblem::AtRow(
        names.name(candidate.back.input), candidate.back.row,
        "SpellId \"" + back + "\" comes back after its spell ended at row " +
            std::to_string(candidate.ended.row) + " of " + names.name(candidate.ended.input) +
            "; the rows of a spell must be next to each other (sort the extract by SpellId, or "
            "use --sort)",
        raw[Key(candidate.back)]));
  }
  return check;
}

}  // namespace kelda_tool
