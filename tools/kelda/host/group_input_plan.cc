/*
 * Settles how a run's inputs will be read before anything is grouped: format, mode, delimiter,
 * column layouts and when spell order is checked. PrepareInputs has MakeInputPlan peek at the
 * headers and fill the plan, then checks the order of spells in CSV inputs that are regular files.
 * A refusal is printed and ends the planning, while an input that cannot be used is added to the
 * problems and the others carry on. If the order check finds returning spells, the plan gets a
 * stop reason, which ReportStop prints after the problems.
 */
#include "group_input_plan.h"

#include <algorithm>
#include <utility>

#include "group_column_map.h"
#include "group_csv_header.h"
#include "group_csv_reader.h"
#include "group_csv_rows.h"
#include "group_rejects_file.h"
#include "group_spell_order_check.h"
#include "platform.h"

namespace kelda_tool {
namespace {

constexpr const char* kPrefix = "kelda group: ";
constexpr std::size_t kFirstLook = std::size_t{64} << 10;

// A null stream silences the messages. The text goes through %s, so a percent sign in a file name
// or header cell is not taken as a format.
void Say(std::FILE* messages, const std::string& text) {
  if (messages != nullptr) std::fprintf(messages, "%s%s\n", kPrefix, text.c_str());
}

// Takes `text` by value to lower-case its own copy, ASCII letters only, so `tail` must be given in
// lower case. The size test comes first because the subtraction would wrap for a text shorter than
// the tail.
bool EndsWith(std::string text, const std::string& tail) {
  std::transform(text.begin(), text.end(), text.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool NamedCsv(const std::string& path) {
  return EndsWith(path, ".csv") || EndsWith(path, ".csv.gz");
}

// The first line of `text` that is not blank, without its line end.
std::string FirstLine(const std::string& text) {
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") != std::string::npos) return line;
    at = end + 1;
  }
  return std::string();
}

// Without --format: what the first input looks like, else its name.
InputFormat SniffFormat(RunInputs& inputs, std::FILE* messages) {
  std::string error;
  InputFile* first = inputs.size() > 0 ? inputs.Get(0, error) : nullptr;
  // The name is the fallback for a first input that cannot be opened or shows only blanks: .csv or
  // .csv.gz means CSV, anything else JSON lines.
  const bool named = inputs.size() > 0 && NamedCsv(inputs.path(0));
  if (first == nullptr) return named ? InputFormat::Csv : InputFormat::JsonLines;
  std::string line = FirstLine(first->PeekLines(1, kFirstLook));
  std::size_t start = line.find_first_not_of(" \t");
  if (start == std::string::npos) return named ? InputFormat::Csv : InputFormat::JsonLines;
  bool json = line[start] == '{' || line[start] == '[';
  // Content wins over the name, and a message appears only when the two disagree. The path "-" has
  // no extension to disagree with, so CSV found there is accepted silently.
  if (json && named) {
    Say(messages, inputs.name(0) + " holds JSON lines (its first line begins with \"" +
                      line[start] + "\"); read as JSON lines (--format csv reads it as CSV)");
  } else if (!json && !named && inputs.path(0) != "-") {
    Say(messages, inputs.name(0) +
                      " is read as CSV (its first line does not begin with \"{\"; "
                      "--format jsonl reads it as JSON lines)");
  }
  return json ? InputFormat::JsonLines : InputFormat::Csv;
}

// Has three outcomes: not present, present but unreadable with `problem` saying why, or readable
// with `cells` filled. `sniffed` stays false when no delimiter was recognised and the comma is
// merely the default.
struct HeaderLook {
  bool present = false;  // the input has a header row (it is not empty)
  bool readable = false;
  CsvRow cells;
  std::string problem;
  char delimiter = ',';
  bool sniffed = false;
};

// The header row, from the start of the input, without reading it.
HeaderLook LookAtHeader(InputFile& file, char delimiter, std::size_t maxLineBytes) {
  HeaderLook look;
  // More lines only for a header whose quoted cells hold line breaks.
  std::size_t lines = 1;
  // One byte over the limit, so a peek that fills up shows a header that is too long and not one
  // that just fits.
  const std::size_t size = maxLineBytes + 1;
  for (;;) {
    std::string start = file.PeekLines(lines, size);
    // Returns with `present` still false, and MakeInputPlan then passes over the input without
    // reporting a problem.
    if (start.find_first_not_of(" \t\r\n") == std::string::npos) return look;
    look.present = true;
    look.delimiter = delimiter;
    // Zero asks for sniffing; a delimiter given on the command line is used as it is.
    if (delimiter == 0) {
      char sniffed = SniffDelimiter(FirstLine(start));
      look.delimiter = sniffed != 0 ? sniffed : ',';
      look.sniffed = sniffed != 0;
    }
    // Text that does not end a line is all there is, or all that is read.
    const bool last = start.empty() || start.back() != '\n';
    TextSource text(start);
    CsvReader::Settings settings;
    settings.delimiter = look.delimiter;
    settings.maxRecordBytes = maxLineBytes;
    CsvReader reader(text, settings);
    CsvRecord record;
    std::vector<CsvReadProblem> problems;
    bool read = reader.Next(record, problems);
    // A record that reaches the end of the peeked text might go on in the lines after it, so it
    // counts only if text follows it or this is the last peek.
    bool complete = read && (reader.RecordEndOffset() < start.size() || last);
    // A later row can come back when the first could not be read; it must not be taken for the
    // header.
    if (complete && record.row == 1) {
      look.readable = true;
      look.cells = std::move(record.cells);
      return look;
    }
    // An unfinished first row may be completed by more lines, so the loop goes on for it; other
    // problems in row 1 would only come back with a longer peek.
    if (last || (!problems.empty() && problems.front().row == 1 && !problems.front().unfinished)) {
      look.problem = start.size() >= size
                         ? std::string("the header row is longer than --max-line-bytes")
                         : "the header row cannot be read: " +
                               (problems.empty() ? std::string("it is not complete")
                                                 : problems.front().reason);
      return look;
    }
    // Doubling keeps the number of peeks low: a header spread over five lines is tried with 1, 2,
    // 4 and 8 lines, each time parsed from the start.
    lines *= 2;
  }
}

std::string Joined(const CsvRow& cells) {
  std::string text;
  // Each cell adds at least its quotes, so `text` is empty only before the first one, and an empty
  // cell still shows: A and an empty cell give "A", "".
  for (const std::string& cell : cells) text += (text.empty() ? "\"" : ", \"") + cell + "\"";
  return text;
}

// The header columns for --order-by, matched like the fields.
bool OrderByColumns(const CsvRow& header, const std::vector<std::string>& names,
                    std::vector<std::size_t>& columns, std::string& missing) {
  // Columns are collected in the order of `names`, not of the header, and the leftmost match wins
  // if a name occurs twice. On failure the columns found so far stay in `columns`; the caller
  // refuses the run.
  for (const std::string& name : names) {
    bool found = false;
    for (std::size_t column = 0; column < header.size() && !found; ++column) {
      if (SameIgnoringCase(Trimmed(header[column]), Trimmed(name))) {
        columns.push_back(column);
        found = true;
      }
    }
    if (!found) {
      missing = name;
      return false;
    }
  }
  return true;
}

}  // namespace

// Two passes over the inputs are needed: the first reads the headers, from which the mode may have
// to be told, and the second judges each header against that mode. A true result can still come
// with problems for single inputs.
bool MakeInputPlan(RunInputs& inputs, const std::string& mode, const std::string& format,
                   const GroupInputOptions& options, const std::string& schemaText, InputPlan& plan,
                   std::vector<InputProblem>& problems, std::FILE* messages) {
  std::string error;
  if (!GroupSchema::Read(schemaText, plan.schema, error)) {
    Say(messages, error);
    return false;
  }
  // A format given as csv or jsonl is taken without looking at the input; any other text, the
  // empty one included, leads to sniffing.
  plan.format = format == "csv"     ? InputFormat::Csv
                : format == "jsonl" ? InputFormat::JsonLines
                                    : SniffFormat(inputs, messages);
  plan.group = mode;
  plan.maxLineBytes = options.maxLineBytes;
  plan.coerce = options.coerce;
  if (options.normalise) plan.normaliser = std::make_unique<ValueNormaliser>(plan.schema);
  plan.orderBy = options.orderBy;
  plan.sort = options.sort;
  plan.sortRunBytes = std::max<std::size_t>(options.sortRunBytes, 1);
  plan.temporaryFolder =
      options.temporaryFolder.empty() ? DefaultTemporaryFolder() : options.temporaryFolder;

  if (plan.format == InputFormat::JsonLines) {
    // Names only the first CSV option found in this order. --normalise and --max-line-bytes are
    // not listed because they serve both formats.
    const char* csvOnly = options.sort                   ? "--sort"
                          : !options.orderBy.empty()     ? "--order-by"
                          : !options.maps.empty()        ? "--map"
                          : !options.columnsFile.empty() ? "--columns"
                          : options.strictHeader         ? "--strict-header"
                          : !options.delimiter.empty()   ? "--delimiter"
                                                         : nullptr;
    if (csvOnly != nullptr) {
      Say(messages, std::string(csvOnly) + " applies to CSV input; the input is JSON lines");
      return false;
    }
    // JSON lines need no header work, so the CSV members of the plan are left as they came in.
    return true;
  }
  if (options.coerce) {
    Say(messages, "--coerce applies to JSON lines; CSV cells are text already");
    return false;
  }

  ColumnMap columns;
  for (const std::string& rule : options.maps) {
    if (!columns.Add(rule, error)) {
      Say(messages, "--map " + error);
      return false;
    }
  }
  if (!options.columnsFile.empty() && !columns.AddFile(options.columnsFile, error)) {
    Say(messages, "--columns: " + error);
    return false;
  }
  // Runs after both --map and --columns have added their rules, so the fields of all of them are
  // checked together.
  if (!columns.CheckFields(FieldsGroupingReads(plan.schema), ListFieldsGroupingReads(plan.schema),
                           error)) {
    Say(messages, error);
    return false;
  }
  // Zero makes LookAtHeader sniff each input on its own, so files with different delimiters can be
  // mixed in one run.
  char delimiter = 0;
  if (!options.delimiter.empty()) ParseDelimiter(options.delimiter, delimiter);

  // Both vectors run parallel to the inputs. An input that is not opened or read keeps its default
  // entries, which the second pass recognises; firstHeader equal to the input count means that
  // none has been found.
  std::vector<HeaderLook> looks(inputs.size());
  std::vector<CsvHeaderReading> readings(inputs.size());
  std::size_t firstHeader = inputs.size();
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    InputFile* file = inputs.Get(i, error);
    if (file == nullptr) {
      problems.push_back(InputProblem::ForInput(inputs.name(i), "cannot be read: " + error));
      continue;
    }
    looks[i] = LookAtHeader(*file, delimiter, plan.maxLineBytes);
    if (looks[i].sniffed) {
      Say(messages, inputs.name(i) + ": cells separated by " + DelimiterName(looks[i].delimiter) +
                        ", as the header shows (--delimiter sets it)");
    }
    if (!looks[i].readable) continue;
    readings[i] = ReadCsvHeader(looks[i].cells, plan.schema, columns);
    // Only a header with a SpellId column may decide the mode, and the first such input decides it
    // for the whole run.
    if (readings[i].hasSpellId && firstHeader == inputs.size()) firstHeader = i;
  }

  if (plan.group.empty()) {
    if (firstHeader == inputs.size()) {
      // The problems go out first because they may explain the refusal, for instance a file that
      // could not be opened.
      for (const InputProblem& problem : problems) Say(messages, problem.Message());
      Say(messages,
          "no CSV input has a header with a SpellId column to tell the mode from; "
          "give --mode APC or --mode NAC");
      return false;
    }
    std::string reason;
    if (!GuessModeFromHeader(readings[firstHeader], plan.schema, plan.group, reason)) {
      Say(messages, "cannot tell the mode from the header of " + inputs.name(firstHeader) + ": " +
                        reason + "; give --mode APC or --mode NAC");
      return false;
    }
    Say(messages, "mode " + plan.group + ", from the header of " + inputs.name(firstHeader) + " (" +
                      reason + "; --mode sets it)");
  }
  plan.mode = plan.schema.Find(plan.group);

  // Collected and tested after the loop, so one run shows the complaints about every header
  // instead of stopping at the first.
  bool refused = false;
  plan.csvInputs.resize(inputs.size());
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const HeaderLook& look = looks[i];
    const std::string name = inputs.name(i);
    plan.csvInputs[i].delimiter = look.delimiter;
    if (!look.present) continue;
    if (!look.readable) {
      problems.push_back(InputProblem::ForInput(name, look.problem + "; the file is skipped"));
      continue;
    }
    CsvHeaderReading& reading = readings[i];
    if (!reading.hasSpellId) {
      problems.push_back(InputProblem::ForInput(
          name,
          "the header has no \"SpellId\" column (it has " + Joined(look.cells) +
              "; --map SpellId=COLUMN names it); the file is skipped",
          JoinedCells(look.cells)));
      continue;
    }
    // A mode that publishes no fields (its preparation did not get that
    // far) gives nothing to check the header against.
    if (plan.mode != nullptr && plan.mode->episodeFields.size() > 1) {
      CsvHeaderVerdict verdict = JudgeCsvHeader(reading, *plan.mode);
      for (const std::string& note : verdict.notes) Say(messages, name + ": " + note);
      // Without --strict-header a missing required field is only noted as a problem; the input
      // still gets its layout below.
      if (!verdict.missingRequired.empty()) {
        problems.push_back(InputProblem::ForInput(name, verdict.missingRequired));
      }
      if (options.strictHeader && verdict.strictFailure) {
        if (!verdict.missingRequired.empty()) Say(messages, name + ": " + verdict.missingRequired);
        Say(messages, name + ": --strict-header refuses this header");
        refused = true;
      }
    }
    std::string missing;
    if (!OrderByColumns(look.cells, plan.orderBy, reading.layout.orderByColumns, missing)) {
      Say(messages, "--order-by " + missing + ": " + name + " has no such column");
      refused = true;
    }
    // Moved last, after the --order-by columns have been written into the layout; from here on it
    // is shared as const.
    plan.csvInputs[i].layout = std::make_shared<const CsvLayout>(std::move(reading.layout));
  }
  if (refused) return false;

  plan.checkOrderWhileReading = false;
  if (!plan.sort) {
    // Something other than a regular file, such as a pipe, may not be readable a second time, so
    // one of them moves the order check for the whole run into the reading. Sorting makes the
    // check needless.
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      if (StatPath(inputs.path(i)).kind != PathKind::kRegular) plan.checkOrderWhileReading = true;
    }
  }
  return true;
}

// Returns 0 to go on, 1 when spells come back and stopReason is set, and 2 when the request was
// refused with a message already printed.
int PrepareInputs(RunInputs& inputs, const std::string& mode, const std::string& format,
                  const GroupInputOptions& options, const std::string& schemaText, InputPlan& plan,
                  std::vector<InputProblem>& problems, std::FILE* messages) {
  if (!MakeInputPlan(inputs, mode, format, options, schemaText, plan, problems, messages)) {
    return 2;
  }
  if (plan.format != InputFormat::Csv || plan.sort || plan.checkOrderWhileReading) return 0;
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < inputs.size(); ++i) paths.push_back(inputs.path(i));
  SpellOrderCheck check = CheckSpellOrder(paths, plan);
  // A check that could not cover everything is made good by checking again during the reading,
  // even if it found no problem.
  if (check.incomplete) plan.checkOrderWhileReading = true;
  if (check.problems.empty() && check.more == 0) return 0;
  // `more` counts findings beyond those listed: 20 listed and 5 more make 25.
  std::uint64_t total = check.problems.size() + check.more;
  for (InputProblem& problem : check.problems) problems.push_back(std::move(problem));
  if (check.more > 0) {
    problems.push_back(InputProblem::ForInput(
        inputs.name(0), std::to_string(check.more) +
                            " more SpellIds come back after their spell ended (not listed)"));
  }
  // "at least" is added when some findings are unconfirmed, as the total may then not be exact.
  plan.stopReason =
      "nothing was grouped: " + std::string(check.unconfirmed > 0 ? "at least " : "") +
      std::to_string(total) +
      (total == 1 ? " SpellId comes back after its spell ended"
                  : " SpellIds come back after their spell ended") +
      "; sort the extract by SpellId, or use --sort";
  return 1;
}

// Shows the first 20 problems but writes them all to the rejects file; with 23, the message says 3
// more are not shown. A failed write sets rejectsFailed and the loop goes on; the flag is not
// cleared here, so the caller must initialise it.
void ReportStop(const InputPlan& plan, const std::vector<InputProblem>& problems,
                std::FILE* messages, RejectsFile* rejects, bool& rejectsFailed) {
  constexpr std::size_t kShown = 20;
  for (std::size_t i = 0; i < problems.size(); ++i) {
    if (i < kShown) Say(messages, problems[i].Message());
    if (rejects != nullptr && !rejects->Write(problems[i])) rejectsFailed = true;
  }
  if (problems.size() > kShown) {
    Say(messages, std::to_string(problems.size() - kShown) + " more input problems not shown" +
                      (rejects != nullptr ? "; the rejects file lists them all"
                                          : "; --rejects FILE lists them all"));
  }
  // Comes last so that the reason for stopping is not buried under the list of problems.
  Say(messages, plan.stopReason);
}

}  // namespace kelda_tool
