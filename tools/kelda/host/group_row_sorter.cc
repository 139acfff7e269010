// Rows are kept as records, in memory and in the run files alike:
//   u32 length of what follows
//   u32 n, n bytes                          the SpellId
//   u32 k, k times (u32 n, n bytes)         the --order-by values
//   u64 sequence                            the row's place in the input order
//   u32 input, u64 row                      where it was read
//   u32 c, c times (u32 n, n bytes)         its cells
// in the machine's own byte order: the files never leave the run.
#include "group_row_sorter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform.h"

namespace kelda_tool {
namespace {

// The most runs one merge reads together; StartMerge first brings a larger number down to this.
constexpr std::size_t kFanIn = 64;

// The type of the argument sets the width in the record, so Encode casts its counts, and Decode
// has to take the same types in the same order.
template <typename T>
void Put(std::string& out, T value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

void PutText(std::string& out, const std::string& text) {
  Put(out, static_cast<std::uint32_t>(text.size()));
  out += text;
}

template <typename T>
T Take(const char*& at) {
  T value;
  // Copied out rather than read through a cast pointer: texts of varying length come before the
  // numbers, so these may lie at unaligned addresses.
  std::memcpy(&value, at, sizeof value);
  at += sizeof value;
  return value;
}

// The view points into the record and lasts as long as it does; for a run that is until the next
// Advance.
std::string_view TakeText(const char*& at) {
  auto size = Take<std::uint32_t>(at);
  std::string_view text(at, size);
  at += size;
  return text;
}

// "+7", "-0" and "007" are integers; an empty text, a lone sign, " 7" and "1.5" are not.
bool IsInteger(std::string_view text) {
  std::size_t start = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (start == text.size()) return false;
  for (std::size_t i = start; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

// Compares two integers written in decimal, of any length.
int CompareIntegers(std::string_view a, std::string_view b) {
  // Reads the first character unasked, so both texts must have passed IsInteger.
  bool negativeA = a[0] == '-';
  bool negativeB = b[0] == '-';
  auto digits = [](std::string_view text) {
    std::size_t start = text[0] == '-' || text[0] == '+' ? 1 : 0;
    // Drops leading zeros: "-007" becomes "7", and a zero of whatever length becomes empty.
    std::size_t first = text.find_first_not_of('0', start);
    return first == std::string_view::npos ? std::string_view() : text.substr(first);
  };
  std::string_view da = digits(a);
  std::string_view db = digits(b);
  // Zero has no sign, so "-0" equals "0".
  if (da.empty()) negativeA = false;
  if (db.empty()) negativeB = false;
  if (negativeA != negativeB) return negativeA ? -1 : 1;
  // Without leading zeros the longer number is the larger, and at equal length text order is
  // number order. For "-12" and "-9" the length gives 1, which the sign turns into -1: -12 goes
  // first.
  int magnitude = da.size() != db.size() ? (da.size() < db.size() ? -1 : 1) : da.compare(db);
  if (magnitude > 0) magnitude = 1;
  if (magnitude < 0) magnitude = -1;
  return negativeA ? -magnitude : magnitude;
}

int CompareValues(std::string_view a, std::string_view b) {
  if (IsInteger(a) && IsInteger(b)) return CompareIntegers(a, b);
  int order = a.compare(b);
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// Orders two records by SpellId, --order-by values, then input order.
bool RecordBefore(const char* a, const char* b) {
  // Steps over the u32 length in front of each record.
  a += 4;
  b += 4;
  std::string_view idA = TakeText(a);
  std::string_view idB = TakeText(b);
  // SpellIds are compared as bytes even when they are numbers, so "10" goes before "9".
  int order = idA.compare(idB);
  if (order != 0) return order < 0;
  auto keysA = Take<std::uint32_t>(a);
  auto keysB = Take<std::uint32_t>(b);
  // Inputs with different layouts may have different numbers of values; a missing one counts as
  // empty. Going on to the longer list also brings both pointers to the sequence, which is read
  // next.
  for (std::uint32_t i = 0; i < keysA || i < keysB; ++i) {
    std::string_view keyA = i < keysA ? TakeText(a) : std::string_view();
    std::string_view keyB = i < keysB ? TakeText(b) : std::string_view();
    order = CompareValues(keyA, keyB);
    if (order != 0) return order < 0;
  }
  // Each record has its own sequence, so no two tie. This is what keeps input order, as neither
  // std::sort nor the heaps are stable.
  return Take<std::uint64_t>(a) < Take<std::uint64_t>(b);
}

// Does not include the four bytes of the length itself; callers add them.
std::uint32_t RecordLength(const char* record) {
  std::uint32_t length;
  std::memcpy(&length, record, sizeof length);
  return length;
}

}  // namespace

// The sort compares its --order-by values with the same function, so the two agree.
int CompareOrderValues(const std::string& a, const std::string& b) { return CompareValues(a, b); }

// Reads one run's records in order.
class RowSorter::RunReader {
 public:
  // Borrows the file, which must stay open as long as the reader is used.
  explicit RunReader(std::FILE* file) : file_(file) {}

  bool Start() { return SeekTo(file_, 0) && Advance(); }

  // The next record; false at the end or on a read error (failed()).
  bool Advance() {
    std::uint32_t length = 0;
    // No further length is how a run normally ends; failed() asks ferror to tell a read error from
    // that.
    if (std::fread(&length, sizeof length, 1, file_) != 1) {
      done_ = true;
      return false;
    }
    record_.resize(sizeof length + length);
    // The length is put back in front, so that RecordBefore and Decode can treat this record like
    // one in `buffer_`.
    std::memcpy(&record_[0], &length, sizeof length);
    // A length without all its bytes means a cut-off run, not its end.
    if (std::fread(&record_[sizeof length], 1, length, file_) != length) {
      done_ = true;
      failed_ = true;
      return false;
    }
    return true;
  }

  const char* record() const { return record_.data(); }
  bool done() const { return done_; }
  bool failed() const { return failed_ || std::ferror(file_) != 0; }

 private:
  std::FILE* file_;
  std::string record_;
  bool done_ = false;
  bool failed_ = false;
};

// The plan is kept by reference and has to outlive the sorter.
RowSorter::RowSorter(std::unique_ptr<CsvRowStream> source, const InputPlan& plan)
    : source_(std::move(source)), plan_(plan) {}

// Defined here, where RunReader is a complete type, as destroying the readers requires.
RowSorter::~RowSorter() = default;

void RowSorter::Encode(const CsvEpisodeRow& row) {
  std::string& record = record_;
  record.clear();
  // Holds the place of the length, which is known once the rest is written. SpellId "S1", no order
  // values and one cell "A" make 6 + 4 + 8 + 4 + 8 + 4 + 5 = 39, in a record of 43 bytes.
  Put(record, std::uint32_t{0});
  PutText(record, row.SpellId());
  const CsvLayout& layout = *row.layout;
  Put(record, static_cast<std::uint32_t>(layout.orderByColumns.size()));
  static const std::string kEmpty;
  for (std::size_t column : layout.orderByColumns) {
    // A row too short to have the column sorts as if the cell were empty.
    PutText(record, column < row.cells.size() ? row.cells[column] : kEmpty);
  }
  Put(record, sequence_++);
  Put(record, static_cast<std::uint32_t>(row.input));
  // Written without a cast, so the type of this field must match the u64 that Decode takes.
  Put(record, row.row);
  Put(record, static_cast<std::uint32_t>(row.cells.size()));
  for (const std::string& cell : row.cells) PutText(record, cell);
  auto length = static_cast<std::uint32_t>(record.size() - sizeof(std::uint32_t));
  std::memcpy(&record[0], &length, sizeof length);
}

void RowSorter::Store() {
  // Taken at once, so that a run never grows by copying, which would hold
  // the old and the new storage at the same time.
  if (buffer_.capacity() < plan_.sortRunBytes) buffer_.reserve(plan_.sortRunBytes);
  // An offset, unlike a pointer, stays good when a record larger than the run size makes the
  // buffer move.
  offsets_.push_back(buffer_.size());
  buffer_ += record_;
}

// Sorts the offsets themselves: a copy would take memory the run may not.
std::vector<std::size_t> RowSorter::SortedBuffer() {
  // Leaves `offsets_` empty; the result refers to `buffer_`, which must not change until it has
  // been used.
  std::vector<std::size_t> order = std::move(offsets_);
  offsets_.clear();
  const char* base = buffer_.data();
  std::sort(order.begin(), order.end(),
            [base](std::size_t a, std::size_t b) { return RecordBefore(base + a, base + b); });
  return order;
}

bool RowSorter::WriteRun(std::vector<std::size_t>& order) {
  int error = 0;
  TemporaryFile file(OpenTemporaryFile(plan_.temporaryFolder, error), &std::fclose);
  if (!file) {
    error_ = "cannot create a temporary file in " + plan_.temporaryFolder + ": " +
             std::strerror(error) + " (--temp-dir names another folder)";
    return false;
  }
  for (std::size_t offset : order) {
    const char* record = buffer_.data() + offset;
    std::size_t size = sizeof(std::uint32_t) + RecordLength(record);
    if (std::fwrite(record, 1, size, file.get()) != size) {
      error_ = "writing a temporary file in " + plan_.temporaryFolder +
               " failed (it needs about the size of the input)";
      return false;
    }
  }
  // Brings out write errors still hidden in the stdio buffer while the run can be reported as
  // failed.
  if (std::fflush(file.get()) != 0) {
    error_ = "writing a temporary file in " + plan_.temporaryFolder + " failed";
    return false;
  }
  // Kept once completely written; on the earlier returns the file closes with its owner.
  runs_.push_back(std::move(file));
  ++runsWritten_;
  buffer_.clear();
  offsets_.clear();
  order.clear();
  return true;
}

bool RowSorter::MergeInto(std::vector<TemporaryFile>& runs, std::FILE* into) {
  std::vector<std::unique_ptr<RunReader>> readers;
  std::vector<std::size_t> heap;
  // The standard heap puts the greatest element in front, so the arguments are swapped to bring
  // the earliest record there.
  auto after = [&readers](std::size_t a, std::size_t b) {
    return RecordBefore(readers[b]->record(), readers[a]->record());
  };
  for (auto& run : runs) {
    readers.push_back(std::make_unique<RunReader>(run.get()));
    if (readers.back()->Start()) heap.push_back(readers.size() - 1);
  }
  std::make_heap(heap.begin(), heap.end(), after);
  while (!heap.empty()) {
    // Moves the earliest reader to the back, out of the heap proper. Its record may then change in
    // Advance before push_heap finds its new place.
    std::pop_heap(heap.begin(), heap.end(), after);
    RunReader& reader = *readers[heap.back()];
    std::size_t size = sizeof(std::uint32_t) + RecordLength(reader.record());
    if (std::fwrite(reader.record(), 1, size, into) != size) return false;
    if (reader.Advance()) {
      std::push_heap(heap.begin(), heap.end(), after);
    } else {
      heap.pop_back();
    }
  }
  // A reader stopped by an error has left the heap just like one at its end; without this check
  // its remaining rows would be missing unnoticed.
  for (const auto& reader : readers) {
    if (reader->failed()) return false;
  }
  return std::fflush(into) == 0;
}

bool RowSorter::StartMerge() {
  // Fewer runs than the fan-in, merging the oldest first keeps the order.
  while (runs_.size() > kFanIn) {
    // Owns this round's source runs, which close when the round ends. With 130 runs, one round
    // leaves 130 - 64 + 1 = 67 and the next leaves 4.
    std::vector<TemporaryFile> group;
    for (std::size_t i = 0; i < kFanIn; ++i) group.push_back(std::move(runs_[i]));
    runs_.erase(runs_.begin(), runs_.begin() + static_cast<std::ptrdiff_t>(kFanIn));
    int error = 0;
    TemporaryFile merged(OpenTemporaryFile(plan_.temporaryFolder, error), &std::fclose);
    if (!merged || !MergeInto(group, merged.get())) {
      error_ = "merging temporary files in " + plan_.temporaryFolder +
               " failed (they need about twice the size of the input)";
      return false;
    }
    runs_.push_back(std::move(merged));
  }
  for (auto& run : runs_) {
    // A reader that yields no record stays out of the heap but is kept here, so Next can still ask
    // whether it failed.
    readers_.push_back(std::make_unique<RunReader>(run.get()));
    if (readers_.back()->Start()) heap_.push_back(readers_.size() - 1);
  }
  auto after = [this](std::size_t a, std::size_t b) {
    return RecordBefore(readers_[b]->record(), readers_[a]->record());
  };
  std::make_heap(heap_.begin(), heap_.end(), after);
  return true;
}

bool RowSorter::Decode(const char* record, CsvEpisodeRow& row) const {
  const char* at = record + sizeof(std::uint32_t);
  // The SpellId, the order values and the sequence served the sorting and are stepped over; the
  // cells hold the row's data.
  TakeText(at);
  auto keys = Take<std::uint32_t>(at);
  for (std::uint32_t i = 0; i < keys; ++i) TakeText(at);
  Take<std::uint64_t>(at);
  row.input = Take<std::uint32_t>(at);
  row.row = Take<std::uint64_t>(at);
  auto cells = Take<std::uint32_t>(at);
  row.cells.resize(cells);
  for (std::uint32_t i = 0; i < cells; ++i) {
    std::string_view cell = TakeText(at);
    row.cells[i].assign(cell.data(), cell.size());
  }
  // The record holds the input's index in place of its layout, which is looked up in the plan.
  row.layout = plan_.csvInputs[row.input].layout;
  return row.layout != nullptr;
}

void RowSorter::Fail(const std::string& why, std::vector<InputProblem>& problems) {
  problems.push_back(InputProblem::ForInput("--sort", "cannot sort the rows: " + why));
  // From now on Next returns End at once. That matters because clearing the runs closes files the
  // readers still point to.
  failed_ = true;
  buffer_.clear();
  offsets_.clear();
  runs_.clear();
}

SourceStatus RowSorter::Next(CsvEpisodeRow& row, std::vector<InputProblem>& problems) {
  if (failed_) return SourceStatus::End;
  while (!built_) {
    CsvEpisodeRow read;
    SourceStatus status = source_->Next(read, problems);
    // `built_` is still false, so the next call goes on gathering where this one stopped.
    if (status == SourceStatus::Pause) return status;
    if (status == SourceStatus::Spell) {
      Encode(read);
      // The run is written before a row that would take it past its size.
      if (!offsets_.empty() &&
          buffer_.size() + record_.size() + (offsets_.size() + 1) * sizeof(std::size_t) >
              plan_.sortRunBytes) {
        // Offsets count towards the size as well. With 1000 bytes, 100-byte records and 8-byte
        // offsets, the ninth fits (900 + 72) and the tenth does not (1000 + 80), so nine are
        // written. A record too large by itself still makes a run of one.
        std::vector<std::size_t> order = SortedBuffer();
        if (!WriteRun(order)) {
          Fail(error_, problems);
          return SourceStatus::End;
        }
      }
      Store();
      continue;
    }
    built_ = true;
    if (runs_.empty()) {
      order_ = SortedBuffer();
      break;
    }
    if (!offsets_.empty()) {
      // Once one run is on disk the remaining rows follow it, so the merge reads from files alone.
      std::vector<std::size_t> order = SortedBuffer();
      if (!WriteRun(order)) {
        Fail(error_, problems);
        return SourceStatus::End;
      }
    }
    // Gives the run's memory back before the merge needs its own.
    buffer_.clear();
    buffer_.shrink_to_fit();
    if (!StartMerge()) {
      Fail(error_, problems);
      return SourceStatus::End;
    }
  }
  if (runs_.empty()) {
    if (next_ == order_.size()) return SourceStatus::End;
    Decode(buffer_.data() + order_[next_++], row);
    return SourceStatus::Spell;
  }
  auto after = [this](std::size_t a, std::size_t b) {
    return RecordBefore(readers_[b]->record(), readers_[a]->record());
  };
  // Empty when each run has ended or failed; a read error is thus reported after the rows that
  // could still be handed on.
  if (heap_.empty()) {
    for (const auto& reader : readers_) {
      if (reader->failed()) {
        Fail("reading a temporary file failed", problems);
        // Fail has closed the files, so the remaining readers must not be asked.
        break;
      }
    }
    return SourceStatus::End;
  }
  std::pop_heap(heap_.begin(), heap_.end(), after);
  RunReader& reader = *readers_[heap_.back()];
  // Decoded before Advance, which overwrites the reader's record.
  Decode(reader.record(), row);
  if (reader.Advance()) {
    std::push_heap(heap_.begin(), heap_.end(), after);
  } else {
    heap_.pop_back();
  }
  return SourceStatus::Spell;
}

}  // namespace kelda_tool
