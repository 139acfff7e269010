// Three stages over batches of spells (oneTBB parallel_pipeline):
//   read    serial, in order: cut the inputs into spells;
//   group   parallel: build or adjust each request, CS_Process, parse the
//           response for the summary and, for CSV, the result rows;
//   write   serial, in order: write the batch, report its problems, merge
//           its summary, update the progress line.
// At most kBatchesPerThread batches per thread are in flight, and finished
// batches are reused, so memory does not grow with the input.
//
// The pipeline already runs each serial stage on one thread at a time and
// hands a batch from stage to stage safely, but through a library that
// thread checkers do not see into. The uncontended locks below state the
// same order in a form they do see; they cost a few nanoseconds a batch.
#include "group_pipeline.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <tbb/concurrent_queue.h>
#include <tbb/global_control.h>
#include <tbb/parallel_pipeline.h>
#include <tbb/task_arena.h>

#include "group_csv_layout.h"
#include "group_input_file.h"
#include "group_json_request.h"
#include "group_plugin_host.h"
#include "group_request_extras.h"
#include "group_request_mode.h"
#include "group_response_counter.h"
#include "group_spell_source.h"

namespace kelda_tool {
namespace {

constexpr std::size_t kSpellsPerBatch = 256;
constexpr std::size_t kBatchesPerThread = 4;
constexpr std::uint64_t kMessagesShown = 20;
constexpr const char* kPrefix = "kelda group: ";

using ArenaDocument =
    rapidjson::GenericDocument<rapidjson::UTF8<>, rapidjson::MemoryPoolAllocator<>,
                               rapidjson::MemoryPoolAllocator<>>;

// A document of one response at a time for the CSV and error rows, in a
// block that grows to the largest response seen: once warm, parsing
// allocates nothing. Values and the parse stack share the block.
class ResponseDocumentSpace {
 public:
  ResponseDocumentSpace() { Grow(kFirstSize); }

  // Parses `response` (left as it is) and calls `use` with the document,
  // an empty object when the text does not parse.
  template <typename Use>
  void Parse(const char* response, Use&& use) {
    {
      ArenaDocument document(pool_.get(), kStackSize, pool_.get());
      document.Parse(response);
      if (document.HasParseError()) document.SetObject();
      use(static_cast<const rapidjson::Value&>(document));
    }
    // Past the block the pool took chunks of the heap: a bigger block next
    // time, up to a bound; the chunks of a larger response go back now.
    const std::size_t needed = pool_->Capacity();
    pool_->Clear();
    if (needed > size_ && size_ < kLargestSize) Grow(std::min(2 * needed, kLargestSize));
  }

 private:
  static constexpr std::size_t kFirstSize = std::size_t{64} << 10;
  static constexpr std::size_t kLargestSize = std::size_t{1} << 20;
  static constexpr std::size_t kStackSize = std::size_t{4} << 10;
  static constexpr std::size_t kChunkSize = std::size_t{64} << 10;  // taken from the heap past the block

  void Grow(std::size_t size) {
    pool_.reset();
    block_ = std::make_unique<char[]>(size);
    size_ = size;
    pool_ = std::make_unique<rapidjson::MemoryPoolAllocator<>>(block_.get(), size, kChunkSize,
                                                               &chunks_);
  }

  rapidjson::CrtAllocator chunks_;
  std::unique_ptr<char[]> block_;
  std::size_t size_ = 0;
  std::unique_ptr<rapidjson::MemoryPoolAllocator<>> pool_;
};

// A batch is worked on by one thread at a time but by many in turn; it
// starts on a cache line of its own, so two threads on neighbouring batches
// do not write to one line.
struct alignas(64) WorkBatch {
  std::mutex handOver;            // held by the stage working on the batch
  std::vector<SpellWork> spells;  // the first `count` are this batch's
  std::size_t count = 0;
  std::uint64_t bytesRead = 0;  // of all inputs, once this batch was read
  std::vector<InputProblem> problems;
  std::string output;
  std::string errors;  // rows of the errors file
  // Kept columns (--keep-columns) a CSV input's header lacks, by input.
  std::vector<std::pair<std::size_t, std::string>> missingKept;
  GroupSummary summary;
  // Scratch space of the grouping stage, kept from batch to batch.
  std::vector<char> response;
  JsonRequestPreparer::Workspace requestSpace;
  ResponseCounter counter;
  std::unique_ptr<ResponseDocumentSpace> documentSpace;  // made when rows are written

  void Reset() {
    count = 0;
    problems.clear();
    output.clear();
    errors.clear();
    missingKept.clear();
    summary = GroupSummary();
  }
};

// Cuts the inputs into batches of spells.
class SpellReader {
 public:
  explicit SpellReader(const PipelineSettings& settings)
      : settings_(settings),
        source_(settings.plan->format == InputFormat::Csv
                    ? MakeCsvSource(*settings.inputs, *settings.plan)
                    : MakeJsonLinesSource(*settings.inputs, *settings.plan)),
        earlier_(settings.earlierProblems) {}

  // Fills `batch` with up to kSpellsPerBatch spells; false when all inputs
  // are read and nothing was added.
  bool Fill(WorkBatch& batch) {
    for (InputProblem& problem : earlier_) batch.problems.push_back(std::move(problem));
    earlier_.clear();
    while (batch.count < kSpellsPerBatch && !ended_) {
      if (batch.spells.size() == batch.count) batch.spells.emplace_back();
      SourceStatus status =
          source_->Next(batch.spells[batch.count], batch.problems, batch.summary.notes);
      if (status == SourceStatus::Spell) {
        ++batch.count;
      } else if (status == SourceStatus::Pause) {
        break;
      } else {
        ended_ = true;
      }
    }
    batch.bytesRead = settings_.inputs->bytesRead();
    return batch.count > 0 || !batch.problems.empty();
  }

 private:
  const PipelineSettings& settings_;
  std::unique_ptr<SpellSource> source_;
  std::vector<InputProblem> earlier_;
  bool ended_ = false;
};

// The CSV result rows and error rows of one answer. The spell's Id: the
// input's SpellId for CSV, else the answer's, else the request's.
void AppendRows(const PipelineSettings& settings, const SpellWork& work,
                const rapidjson::Value& response, const RequestFacts& facts, WorkBatch& batch) {
  std::string spellId = facts.spellId;
  std::vector<std::vector<std::string>> kept;
  if (!work.csvRows.empty()) {
    spellId = work.csvRows.front().SpellId();
    if (!settings.columns.kept.empty()) {
      for (const CsvEpisodeRow& row : work.csvRows) {
        std::vector<std::string> missing;
        kept.push_back(KeptCells(*row.layout, {row.cells}, settings.columns.kept, missing).front());
        for (std::string& name : missing)
          batch.missingKept.emplace_back(row.input, std::move(name));
      }
    }
  } else if (response.IsObject()) {
    auto id = response.FindMember("Id");
    if (id != response.MemberEnd() && id->value.IsString()) spellId = id->value.GetString();
  }
  if (settings.outputFormat == OutputFormat::Csv) {
    AppendCsvResultRows(response, spellId, batch.output, settings.columns, kept);
  }
  if (settings.errors != nullptr) AppendCsvErrorRows(response, spellId, batch.errors);
}

void GroupBatch(const PipelineSettings& settings, const std::vector<std::string>& inputNames,
                const JsonRequestPreparer& preparer, WorkBatch& batch) {
  const InputPlan& plan = *settings.plan;
  const bool csv = plan.format == InputFormat::Csv;
  const bool rows = settings.outputFormat == OutputFormat::Csv || settings.errors != nullptr;
  if (rows && !batch.documentSpace) batch.documentSpace = std::make_unique<ResponseDocumentSpace>();
  std::string rewritten;
  for (std::size_t i = 0; i < batch.count; ++i) {
    SpellWork& work = batch.spells[i];
    const std::string& inputName = inputNames[work.input];
    // The line as read stays in `work.request` for the rejects file.
    const std::string* sent = &work.request;
    const RequestFacts* scanned = nullptr;
    if (csv) {
      work.request =
          BuildCsvRequest(plan.group, work.csvRows, plan.normaliser.get(), &batch.summary.notes);
    } else {
      std::string refusal;
      switch (preparer.Prepare(work.request, work.input, inputName, rewritten, refusal,
                               batch.summary.notes, batch.requestSpace)) {
        case JsonRequestPreparer::Outcome::Refused:
          batch.problems.push_back(
              InputProblem::AtLine(inputName, work.line, refusal, work.request));
          ++batch.summary.inputProblems;
          continue;
        case JsonRequestPreparer::Outcome::Rewritten:
          sent = &rewritten;
          break;
        case JsonRequestPreparer::Outcome::AsIs:
          scanned = batch.requestSpace.facts();
          break;
      }
    }
    std::string withExtras;
    if (!settings.extraEpisodeItems.empty()) {
      withExtras = WithExtraEpisodeItems(*sent, settings.extraEpisodeItems);
      sent = &withExtras;
      scanned = nullptr;
    }
    std::size_t length = GroupRequest(sent->c_str(), batch.response);
    if (settings.outputFormat == OutputFormat::JsonLines) {
      batch.output.append(batch.response.data(), length);
      batch.output += '\n';
    }

    // What the answer does not say: the mode, and for a spell that was not
    // grouped, its Id. The scan of a line sent as it is read them already.
    RequestFacts read;
    const bool needFacts = plan.group.empty() || (rows && !csv);
    if (needFacts && scanned == nullptr) {
      read = ReadRequestFacts(*sent, rows && !csv);
      scanned = &read;
    }
    static const RequestFacts kNoFacts;
    const RequestFacts& facts = needFacts ? *scanned : kNoFacts;
    // The rows read a document of the response; the summary counts it in
    // place afterwards, which spoils the text.
    if (rows) {
      batch.documentSpace->Parse(batch.response.data(), [&](const rapidjson::Value& response) {
        AppendRows(settings, work, response, facts, batch);
      });
    }
    std::uint64_t invalidBefore = batch.summary.invalidRequests;
    batch.counter.Count(batch.response.data(), plan.group.empty() ? facts.group : plan.group,
                        batch.summary);
    if (batch.summary.invalidRequests != invalidBefore) {
      batch.problems.push_back(InputProblem::AtLine(
          inputName, work.line, "not a grouping request: " + ExplainInvalidRequest(*sent), *sent));
    }
  }
}

}  // namespace

std::string WithGroup(const std::string& request, const std::string& group) {
  rapidjson::Document document;
  document.Parse(request.c_str());
  if (document.HasParseError() || !document.IsObject()) return request;
  auto found = document.FindMember("Group");
  if (found != document.MemberEnd()) {
    found->value.SetString(group.c_str(), static_cast<rapidjson::SizeType>(group.size()),
                           document.GetAllocator());
  } else {
    rapidjson::Value value(group.c_str(), static_cast<rapidjson::SizeType>(group.size()),
                           document.GetAllocator());
    document.AddMember("Group", value, document.GetAllocator());
  }
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  document.Accept(writer);
  return std::string(buffer.GetString(), buffer.GetSize());
}

PipelineOutcome RunGroupPipeline(const PipelineSettings& settings) {
  PipelineOutcome outcome;
  if (settings.outputFormat == OutputFormat::Csv &&
      std::fputs(CsvResultHeader(settings.columns).c_str(), settings.output) < 0) {
    outcome.outputFailed = true;
  }
  if (settings.errors != nullptr && std::fputs(CsvErrorsHeader(), settings.errors) < 0) {
    outcome.errorsFailed = true;
  }
  // Each (input, column) told once.
  std::set<std::pair<std::size_t, std::string>> missingKeptTold;
  std::uint64_t keptColumnProblems = 0;  // counted by the write stage

  SpellReader reader(settings);
  std::vector<std::string> inputNames;
  for (std::size_t input = 0; input < settings.inputs->size(); ++input) {
    inputNames.push_back(settings.inputs->name(input));
  }
  JsonRequestPreparer::Settings preparing;
  preparing.group = settings.plan->group;
  preparing.coerce = settings.plan->coerce;
  preparing.normaliser = settings.plan->normaliser.get();
  const JsonRequestPreparer preparer(settings.plan->schema, preparing);
  tbb::concurrent_queue<WorkBatch*> spare;
  std::vector<std::unique_ptr<WorkBatch>> owned;
  std::uint64_t messagesShown = 0;
  std::uint64_t sourceProblems = 0;
  const unsigned jobs = settings.jobs == 0 ? 1 : settings.jobs;

  std::mutex readStage;
  std::mutex writeStage;
  auto read = [&](tbb::flow_control& control) -> WorkBatch* {
    std::lock_guard<std::mutex> stage(readStage);
    WorkBatch* batch = nullptr;
    if (!spare.try_pop(batch)) {
      owned.push_back(std::make_unique<WorkBatch>());
      batch = owned.back().get();
    }
    std::lock_guard<std::mutex> working(batch->handOver);
    if (!reader.Fill(*batch)) {
      spare.push(batch);
      control.stop();
      return nullptr;
    }
    // Problems met while reading; those of grouping are added behind them.
    sourceProblems += batch->problems.size();
    return batch;
  };
  auto group = [&](WorkBatch* batch) -> WorkBatch* {
    std::lock_guard<std::mutex> working(batch->handOver);
    GroupBatch(settings, inputNames, preparer, *batch);
    return batch;
  };
  auto write = [&](WorkBatch* batch) {
    std::lock_guard<std::mutex> stage(writeStage);
    std::unique_lock<std::mutex> working(batch->handOver);
    if (!batch->output.empty() && std::fwrite(batch->output.data(), 1, batch->output.size(),
                                              settings.output) != batch->output.size()) {
      outcome.outputFailed = true;
    }
    if (settings.errors != nullptr && !batch->errors.empty() &&
        std::fwrite(batch->errors.data(), 1, batch->errors.size(), settings.errors) !=
            batch->errors.size()) {
      outcome.errorsFailed = true;
    }
    for (auto& missing : batch->missingKept) {
      if (!missingKeptTold.insert(missing).second) continue;
      batch->problems.push_back(
          InputProblem::ForInput(settings.inputs->name(missing.first),
                                 "the header has no column \"" + missing.second +
                                     "\" to keep (--keep-columns); its cells are left empty"));
      ++keptColumnProblems;
    }
    if (!batch->problems.empty() && messagesShown < kMessagesShown &&
        settings.progress != nullptr) {
      settings.progress->Finish();
    }
    for (const InputProblem& problem : batch->problems) {
      if (messagesShown < kMessagesShown && settings.messages != nullptr) {
        std::fprintf(settings.messages, "%s%s\n", kPrefix, problem.Message().c_str());
      }
      ++messagesShown;
      if (settings.rejects != nullptr && !settings.rejects->Write(problem)) {
        outcome.rejectsFailed = true;
      }
    }
    outcome.summary.Merge(batch->summary);
    if (settings.progress != nullptr) {
      settings.progress->Update(outcome.summary.spells, batch->bytesRead);
    }
    batch->Reset();
    working.unlock();
    spare.push(batch);
  };

  // The arena alone cannot have more threads than the machine has cores: the
  // global limit is raised first, so --jobs above the core count is honoured.
  tbb::global_control parallelism(tbb::global_control::max_allowed_parallelism, jobs);
  tbb::task_arena arena(static_cast<int>(jobs));
  arena.execute([&] {
    tbb::parallel_pipeline(
        jobs * kBatchesPerThread,
        tbb::make_filter<void, WorkBatch*>(tbb::filter_mode::serial_in_order, read) &
            tbb::make_filter<WorkBatch*, WorkBatch*>(tbb::filter_mode::parallel, group) &
            tbb::make_filter<WorkBatch*, void>(tbb::filter_mode::serial_in_order, write));
  });

  // The stages' results, taken under their locks for the same reason.
  std::lock_guard<std::mutex> readDone(readStage);
  std::lock_guard<std::mutex> writeDone(writeStage);
  outcome.summary.inputProblems += sourceProblems + keptColumnProblems;
  if (messagesShown > kMessagesShown && settings.messages != nullptr) {
    std::fprintf(settings.messages, "%s%llu more input problems not shown%s\n", kPrefix,
                 static_cast<unsigned long long>(messagesShown - kMessagesShown),
                 settings.rejects != nullptr ? "; the rejects file lists them all"
                                             : "; --rejects FILE lists them all");
  }
  if (settings.progress != nullptr) settings.progress->Finish();
  if (std::fflush(settings.output) != 0 || std::ferror(settings.output) != 0) {
    outcome.outputFailed = true;
  }
  return outcome;
}

}  // namespace kelda_tool
