#ifndef KELDA_TOOLS_KELDA_HOST_GROUP_ROW_SORTER_H_
#define KELDA_TOOLS_KELDA_HOST_GROUP_ROW_SORTER_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "group_csv_rows.h"

namespace kelda_tool {

// Orders two --order-by values: as integers when both are (an optional
// sign and decimal digits), else byte by byte. Negative, zero, positive.
int CompareOrderValues(const std::string& a, const std::string& b);

// `kelda group --sort`: every row of `source`, handed on ordered by SpellId,
// then by the --order-by columns, then in input order, so that rows of one
// spell keep their order (the first episode of a NAC spell is the one
// grouped; ties in dominance go to the earlier episode).
//
// A stable external merge sort: rows are gathered into runs of the plan's
// `sortRunBytes` (records and their offsets), each sorted in memory and
// written to a temporary file in the plan's `temporaryFolder`; the runs are
// then merged, at most 64 at a time (more runs are first merged into fewer). Temporary files need
// about the size of the input; they are removed however the run ends. One run that fits in memory
// is handed on from there. Used by one thread. Not copyable.
class RowSorter : public CsvRowStream {
 public:
  RowSorter(std::unique_ptr<CsvRowStream> source, const InputPlan& plan);
  ~RowSorter() override;
  RowSorter(const RowSorter&) = delete;
  RowSorter& operator=(const RowSorter&) = delete;

  // Reads all of `source` on the first calls (pausing when it does), then
  // hands on the rows in order.
  SourceStatus Next(CsvEpisodeRow& row, std::vector<InputProblem>& problems) override;

  // How many runs were written (0 when everything fitted in memory).
  std::size_t runsWritten() const { return runsWritten_; }

 private:
  class RunReader;
  using TemporaryFile = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

  void Encode(const CsvEpisodeRow& row);  // into `record_`
  void Store();                           // `record_` into the run
  std::vector<std::size_t> SortedBuffer();
  bool WriteRun(std::vector<std::size_t>& order);
  bool MergeInto(std::vector<TemporaryFile>& runs, std::FILE* into);
  bool StartMerge();
  bool Decode(const char* record, CsvEpisodeRow& row) const;
  void Fail(const std::string& why, std::vector<InputProblem>& problems);

  std::unique_ptr<CsvRowStream> source_;
  const InputPlan& plan_;
  bool built_ = false;
  bool failed_ = false;
  std::uint64_t sequence_ = 0;
  std::string buffer_;                // records of the run being gathered
  std::string record_;                // the record being made
  std::vector<std::size_t> offsets_;  // where each begins in `buffer_`
  std::vector<TemporaryFile> runs_;
  std::size_t runsWritten_ = 0;
  // Handing on from memory.
  std::vector<std::size_t> order_;
  std::size_t next_ = 0;
  // Handing on from the runs.
  std::vector<std::unique_ptr<RunReader>> readers_;
  std::vector<std::size_t> heap_;
  std::string error_;
};

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_HOST_GROUP_ROW_SORTER_H_
