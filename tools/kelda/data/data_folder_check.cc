// The check loads through ReferenceData::Load with a LoadReport, so it sees
// exactly what the plug-in's preparation sees, then checks the names that
// the grouping modes look up. Problems make the exit code 1: a file that
// did not open, a name that did not resolve, a required list or rule set
// that is absent, and above all a file whose reading stopped before its end,
// which the plug-in accepts without a word.
//
// Each finding goes both into the report, in file order, and into the
// diagnosis, ranked: a problem that explains the others (a wrong key) first,
// files not read because an earlier one failed last.
#include "data_folder_check.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "data_cross_checks.h"
#include "data_file_probe.h"
#include "data_key.h"
#include "data_required_names.h"
#include "data_text.h"
#include "platform.h"
#include "refdata/condition_type_names.h"
#include "refdata/data_file_codec.h"
#include "refdata/load_report.h"
#include "refdata/reference_data.h"

namespace kelda_tool {
namespace {

using kelda::FileEnd;
using kelda::FileReport;

// Repeated findings of one kind are listed up to this many (--all: every one).
constexpr size_t kDetailLimit = 5;

// The last 8 bytes of a file, or fewer when it cannot be read.
std::string LastBlock(const std::string& path) {
  std::string block;
  if (std::FILE* file = OpenFile(path, "rb")) {
    // Seeking to 8 bytes before the end fails for a shorter file, so the block then stays empty.
    if (std::fseek(file, -8, SEEK_END) == 0) {
      block.resize(8);
      // The inner fread fills the 8 bytes, and the outer resize cuts the string to what really
      // arrived.
      block.resize(std::fread(&block[0], 1, 8, file));
    }
    std::fclose(file);
  }
  return block;
}

// Ranks of the diagnosis' problems, most important first. Findings keep
// the load order among themselves: each file is read with the tables of the
// files before it, so an earlier file's problem (a list file cut short) is
// often the cause of a later one's (a rule naming a list that was cut off).
enum class Importance {
  // The order of the enumerators is the ranking itself: TakeDiagnosis compares them with <, so
  // moving one reorders the diagnosis.
  ExplainsTheRest,
  Finding,
  NotReached,
  // Used only under the strict option, where warnings alone make the exit code 1 and so have to
  // appear among the problems too.
  WarningWhenStrict,
};

std::string RowRule(const FileReport& file) {
  // A negative maxFields stands for no upper limit. In the other case only minFields is named, so
  // the wording fits files whose two limits are equal.
  if (file.maxFields < 0) return std::to_string(file.minFields) + " or more fields";
  return "exactly " + std::to_string(file.minFields) + " fields";
}

// Gives "0 rows", "1 row", "2 rows". It only appends an s, so `word` must form its plural that
// way.
std::string Plural(uint32_t count, const char* word) {
  return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

const char* SkipReason(kelda::RowSkipReason reason) {
  switch (reason) {
    case kelda::RowSkipReason::EmptyRuleName:
      return "the rule name (column 1) is empty";
    case kelda::RowSkipReason::UnknownConditionType:
      return "unknown condition type";
    case kelda::RowSkipReason::EmptyServiceLine:
      return "the service line is empty";
  }
  return "";
}

std::string SkippedRowText(const kelda::SkippedRow& row) {
  std::string text = "line " + std::to_string(row.line) + ": " + SkipReason(row.reason);
  if (!row.detail.empty()) text += " \"" + Printable(row.detail) + "\"";
  return text;
}

std::string UnresolvedNameText(const kelda::UnresolvedName& name) {
  // The kind picks both the noun and the file to look in; whatever is not a ListName is worded as
  // a rule.
  const bool list = name.kind == kelda::UnresolvedName::Kind::ListName;
  return std::string(list ? "list" : "rule") + " \"" + Printable(name.name) + "\" is not in " +
         (list ? "Lists.csv.enc" : "RuleDefs.csv.enc");
}

// Writes the report and gathers the diagnosis as the check goes.
class CheckRecorder {
 public:
  explicit CheckRecorder(const DataCheckOptions& options) : options_(options) {}

  void Line(const std::string& text) { report_ += text + '\n'; }

  // `oneLine` replaces `text` in the diagnosis, where nothing follows it.
  void Problem(Importance importance, const std::string& text, const std::string& oneLine = "") {
    Line("  PROBLEM: " + text);
    // This count feeds the closing line and the exit code. A finding written through Line alone
    // does not fail the check, which is why NamedFindings and CrossChecks add to the count
    // themselves.
    ++problems_;
    Diagnose(importance, oneLine.empty() ? text : oneLine);
  }

  void Warning(const std::string& text, const std::string& oneLine = "") {
    Line("  warning: " + text);
    ++warnings_;
    const std::string& shown = oneLine.empty() ? text : oneLine;
    // Under strict the text lands in both the ranked problems and the warnings, but problems_ does
    // not rise; CheckDataFolder looks at the warning count separately for its exit code.
    if (options_.strict) Diagnose(Importance::WarningWhenStrict, shown);
    DiagnoseWarning(shown);
  }

  // A hint the report gives as a plain line, and the diagnosis as its first
  // problem.
  void Hint(const std::string& text, const std::string& oneLine) {
    Line(text);
    // Bypasses Diagnose and both counts: the line concerns the folder as a whole, so it carries no
    // file name even if a file is current.
    ranked_.push_back({Importance::ExplainsTheRest, ranked_.size(), oneLine});
  }

  // Findings from here on are the file's, until NoFile.
  void StartFile(const FileReport& file) {
    DataFileDiagnosis entry;
    entry.name = file.fileName;
    entry.rowsLoaded = file.rowsLoaded();
    // stoppedAtLine is set only for an early stop. TrailingFiller also has a stopLine, but that is
    // where the filler begins after all rows were read, so it is not copied.
    switch (file.end) {
      case FileEnd::EndOfData:
      case FileEnd::TrailingFiller:
        break;
      case FileEnd::NotRead:
      case FileEnd::NotOpened:
        entry.rowsLoaded = 0;
        entry.stoppedAtLine = 0;
        break;
      case FileEnd::RowRuleBroken:
      case FileEnd::ReferenceError:
        entry.stoppedAtLine = file.stopLine;
        break;
    }
    diagnosis_.files.push_back(entry);
    // Taken anew after each push_back, since growing the vector may move its entries and leave an
    // older pointer dangling.
    currentFile_ = &diagnosis_.files.back();
  }
  void NoFile() { currentFile_ = nullptr; }

  // `stop` is the line where reading stopped, when it stopped early.
  void File(const FileReport& file, const std::string& failedFile, const std::string& tables,
            const DataFileLine& stop) {
    StartFile(file);
    // The line count and the row text come from a second reading of the file, so they stay at
    // their defaults when that did not find the line.
    if (stop.found) {
      currentFile_->lineCount = stop.lineCount;
      currentFile_->stopRow = Printable(stop.text);
    }
    const std::string stopRowLine =
        "    line " + std::to_string(file.stopLine) + ": \"" + Printable(stop.text) + "\"";
    Line(file.fileName);
    switch (file.end) {
      case FileEnd::NotRead:
        Problem(Importance::NotReached, "not read: loading ended at the error in " + failedFile);
        // A file that was not read or not opened has no table, names or skipped rows, so both
        // cases leave before the common part below.
        return;
      case FileEnd::NotOpened:
        Problem(Importance::Finding, "missing or unreadable; the plug-in's preparation fails");
        return;
      case FileEnd::EndOfData:
        Line("  " + Plural(file.rowsLoaded(), "row") + " loaded; read to the end");
        break;
      case FileEnd::TrailingFiller:
        Line("  " + Plural(file.rowsLoaded(), "row") +
             " loaded; read to the end (blank or filler lines from line " +
             std::to_string(file.stopLine) + " on)");
        break;
      case FileEnd::RowRuleBroken: {
        Line("  " + Plural(file.rowsLoaded(), "row") + " loaded");
        const std::string where =
            "loading stopped early at line " + std::to_string(file.stopLine) +
            (stop.found ? " of " + std::to_string(stop.lineCount) : std::string());
        const std::string why = ": the row has " +
                                Plural(static_cast<uint32_t>(file.stopFieldCount), "field") +
                                ", rows must have " + RowRule(file) + "; " +
                                Plural(file.rowsIgnored, "later row") + " ignored without a word";
        Problem(Importance::Finding, where + why,
                where + why + (stop.found ? "; the row: \"" + Printable(stop.text) + "\"" : ""));
        if (stop.found) Line(stopRowLine);
        break;
      }
      case FileEnd::ReferenceError: {
        Line("  " + Plural(file.rowsLoaded(), "row") + " loaded");
        // The general wording stands unless an unresolved name of the stop line is on record.
        // Names found after the error are passed over, as they did not end the load. The report
        // can say "below", since the names are listed further down, but the diagnosis has to name
        // the culprit in its one line.
        std::string cause = "a name that does not resolve";
        for (const kelda::UnresolvedName& name : file.unresolved) {
          if (!name.afterError && name.line == file.stopLine) cause = UnresolvedNameText(name);
        }
        const std::string where = "loading ended at line " + std::to_string(file.stopLine) +
                                  (stop.found ? " of " + std::to_string(stop.lineCount) : "") +
                                  ": ";
        const std::string consequence = "; the plug-in's preparation fails";
        Problem(Importance::Finding, where + "a name that does not resolve (below)" + consequence,
                where + cause + consequence);
        if (stop.found) Line(stopRowLine);
        break;
      }
    }
    if (!tables.empty()) Line("  " + tables);
    if (file.rowsEndingInCarriageReturn != 0) {
      // One problem however many rows are affected, because they share a single cause.
      Problem(Importance::Finding,
              Plural(file.rowsEndingInCarriageReturn, "row") +
                  " end in a carriage return, from line " +
                  std::to_string(file.firstCarriageReturnLine) +
                  " on: the file has Windows line ends, and the carriage return stays part of the "
                  "last field, so those codes match nothing");
    }
    const kelda::UnresolvedName* firstAfterError = nullptr;
    uint32_t namesAfterError = 0;
    size_t listed = 0;
    // Runs through all names without a break: past the listing limit, the names after the error
    // must still be counted.
    for (const kelda::UnresolvedName& name : file.unresolved) {
      if (Listed(listed++, file.unresolved.size(), "  ")) {
        Line("  line " + std::to_string(name.line) + ": " + UnresolvedNameText(name) +
             (name.afterError ? " (after the error; the plug-in never reads it)" : ""));
      }
      // The && lets the counter move only for names after the error, and its old value 0 marks the
      // first of them.
      if (name.afterError && namesAfterError++ == 0) firstAfterError = &name;
    }
    if (firstAfterError != nullptr) {
      const bool one = namesAfterError == 1;
      // Goes to the diagnosis alone and leaves warnings_ as it is, so these names do not affect
      // the exit code even under strict. The report already has them as plain lines.
      DiagnoseWarning(Plural(namesAfterError, "name") + " after the error " +
                      (one ? "does" : "do") + " not resolve either (the plug-in never reads " +
                      (one ? "it" : "them") + "), " + (one ? "at " : "the first at ") + "line " +
                      std::to_string(firstAfterError->line) + ": " +
                      UnresolvedNameText(*firstAfterError));
    }
    if (!file.skipped.empty()) {
      Warning(Plural(file.rowsSkipped, "row") + " skipped",
              Plural(file.rowsSkipped, "row") + " skipped" +
                  (file.rowsSkipped == 1 ? ", at " : ", the first at ") +
                  SkippedRowText(file.skipped.front()));
      size_t shown = 0;
      for (const kelda::SkippedRow& row : file.skipped) {
        // Breaking is fine here, as nothing past the limit has to be counted; the call that
        // returns false has already written the line saying how many more there are.
        if (!Listed(shown++, file.skipped.size())) break;
        Line("    " + SkippedRowText(row));
      }
    }
  }

  // Whether the `index`-th of `count` findings of one kind is listed; after
  // the last one listed, says how many more there are.
  bool Listed(size_t index, size_t count, const char* indent = "    ") {
    // With 8 findings, indexes 0 to 4 are listed, index 5 writes "... 3 more; --all", and 6 and 7
    // stay silent. The caller must pass the indexes in order and reach the limit itself, or that
    // line never appears.
    if (options_.allDetails || index < kDetailLimit) return true;
    if (index == kDetailLimit) {
      Line(indent + std::string("... ") + std::to_string(count - index) + " more; --all");
    }
    return false;
  }

  // One finding per name, collapsed after five; the diagnosis gets one line
  // for them all.
  void NamedFindings(bool problem, const std::vector<std::string>& names, const std::string& before,
                     const std::string& after, const std::string& summary) {
    if (names.empty()) return;
    std::string all;
    for (size_t i = 0; i < names.size(); ++i) {
      if (Listed(i, names.size(), "  ")) {
        std::string line = problem ? "  PROBLEM: " : "  warning: ";
        line += before;
        line += "\"" + Printable(names[i]) + "\"";
        line += after;
        Line(line);
      }
      // The one line for the diagnosis stops at five names even when the report lists every one:
      // "7 code lists never used: A, B, C, D, E, ...".
      if (i < kDetailLimit) all += (i == 0 ? "" : ", ") + Printable(names[i]);
    }
    if (names.size() > kDetailLimit) all += ", ...";
    const std::string oneLine = std::to_string(names.size()) + " " + summary + ": " + all;
    if (problem) {
      // Each name counts, including those the report has collapsed, so the totals do not depend on
      // how much is listed.
      problems_ += static_cast<uint32_t>(names.size());
      Diagnose(Importance::Finding, oneLine);
    } else {
      warnings_ += static_cast<uint32_t>(names.size());
      if (options_.strict) Diagnose(Importance::WarningWhenStrict, oneLine);
      DiagnoseWarning(oneLine);
    }
  }

  // What the modes would read as nothing though it loads without a word.
  void CrossChecks(const kelda::ReferenceData& data, const std::string& listsPath,
                   const std::string& key) {
    Line("Cross-checks");
    // Reads the lists file a second time, because in the loaded table a faulty rank is -1 just
    // like an empty cell, and the two can no longer be told apart.
    const std::vector<BadRank> ranks = FindBadRanks(listsPath, key);
    if (!ranks.empty()) {
      for (size_t i = 0; i < ranks.size(); ++i) {
        if (Listed(i, ranks.size(), "  ")) {
          Line("  PROBLEM: Lists.csv.enc line " + std::to_string(ranks[i].line) + ": the rank \"" +
               Printable(ranks[i].cell) + "\" of " + Printable(ranks[i].code) + " in " +
               Printable(ranks[i].list) +
               " is not an integer; the plug-in reads it as -1, so the code never wins");
        }
      }
      // The lines above were written through Line, so the count is raised here, by one for each
      // bad rank, while the diagnosis gets a single line for them all.
      problems_ += static_cast<uint32_t>(ranks.size());
      Diagnose(Importance::Finding,
               "Lists.csv.enc: " + Plural(static_cast<uint32_t>(ranks.size()), "rank") +
                   (ranks.size() == 1 ? " that is not an integer" : " that are not integers") +
                   " (read as -1), the first at line " + std::to_string(ranks.front().line) +
                   ": \"" + Printable(ranks.front().cell) + "\" of " +
                   Printable(ranks.front().code) + " in " + Printable(ranks.front().list));
    }
    // The gaps and the unused lists are warnings, unlike the bad ranks: they change the exit code
    // only under strict.
    const ServiceLineGaps gaps = FindServiceLineGaps(data);
    NamedFindings(false, gaps.withoutNpoc, "service line ",
                  " comes out of the rules but has no NPoC in ServiceLineToNPoC.csv.enc",
                  "service lines from the rules without an NPoC");
    NamedFindings(false, gaps.withoutOutputCode, "service line ",
                  " comes out of the rules but has no output code in "
                  "ServiceLineToOutputCode.csv.enc; it is reported as it is",
                  "service lines from the rules without an output code");
    const UnusedLists unused = FindUnusedLists(data);
    NamedFindings(false, unused.codeLists, "code list ",
                  " is named by no rule and looked up by no mode", "code lists never used");
    NamedFindings(false, unused.validationLists, "validation list ", " checks no field",
                  "validation lists never used");
    if (ranks.empty() && gaps.withoutNpoc.empty() && gaps.withoutOutputCode.empty() &&
        unused.codeLists.empty() && unused.validationLists.empty()) {
      Line("  nothing found");
    }
  }

  void Missing(const std::string& validationList) {
    // Kept as bare names beside the warning text, so that a reader of the diagnosis need not parse
    // a message to learn which lists are absent.
    diagnosis_.missingValidationLists.push_back(validationList);
  }

  // Whether every list and rule set the modes need is there.
  bool RequiredNames(const kelda::ReferenceData& data) {
    Line("Names the grouping modes look up");
    uint32_t present = 0;
    bool modesPrepare = true;
    // A missing code list or rule set is a problem and means that the modes do not prepare. A
    // missing validation list further down is only a warning and leaves the result true.
    for (const char* name : kRequiredCodeLists) {
      if (data.codeLists.count(name) != 0) {
        ++present;
      } else {
        Problem(Importance::Finding,
                std::string("code list \"") + name + "\" is missing; the modes do not prepare");
        modesPrepare = false;
      }
    }
    for (const char* mode : kRequiredRuleSetModes) {
      auto found = data.ruleSets.find(mode);
      // The mode must exist and also hold a set named "Default"; a mode with other sets only
      // counts as missing. The order of the tests matters, as `found` may be the end iterator.
      if (found != data.ruleSets.end() && found->second.count("Default") != 0) {
        ++present;
      } else {
        Problem(Importance::Finding, std::string("rule set ") + mode + "/Default is missing; the " +
                                         mode + " mode does not prepare");
        modesPrepare = false;
      }
    }
    for (const char* name : kValidationListNames) {
      if (data.validationLists.count(name) != 0) {
        ++present;
      } else {
        Warning(std::string("validation list \"") + name +
                "\" is missing; that field goes unchecked");
        Missing(name);
      }
    }
    // The total is taken from the three arrays themselves, so it follows when a name is added to
    // one of them.
    Line("  " + std::to_string(present) + " of " +
         std::to_string(std::size(kRequiredCodeLists) + std::size(kRequiredRuleSetModes) +
                        std::size(kValidationListNames)) +
         " present");
    return modesPrepare;
  }

  void ConditionsWithoutList(const kelda::ReferenceData& data) {
    for (const auto& rule : data.ruleDefinitions) {
      for (size_t i = 0; i < rule.second.size(); ++i) {
        const kelda::RuleCondition& condition = rule.second[i];
        // Conditions of type True are left out because they need no list. For the others the
        // position is reported counting from 1, so index 0 reads as "condition 1".
        if (condition.type != kelda::ConditionType::True && condition.list == nullptr) {
          Warning("rule \"" + Printable(rule.first) + "\" condition " + std::to_string(i + 1) +
                  " (" + kelda::ConditionTypeName(condition.type) +
                  ") has no list and never holds");
        }
      }
    }
  }

  uint32_t problems() const { return problems_; }
  uint32_t warnings() const { return warnings_; }
  // Moves the text out, so it may be called once, after the last Line.
  std::string TakeReport() { return std::move(report_); }

  DataFolderDiagnosis TakeDiagnosis() {
    // Sorts by importance, then by the order of discovery, which keeps the load order within a
    // rank. Only the folder-wide list is sorted; each file's own list stays as found.
    std::stable_sort(ranked_.begin(), ranked_.end(), [](const Ranked& a, const Ranked& b) {
      return a.importance != b.importance ? a.importance < b.importance : a.order < b.order;
    });
    for (Ranked& problem : ranked_) diagnosis_.problems.push_back(std::move(problem.text));
    ranked_.clear();
    // Moving the diagnosis away takes the entries that currentFile_ may point to along with it, so
    // nothing may be recorded after this.
    return std::move(diagnosis_);
  }

 private:
  struct Ranked {
    Importance importance;
    // The size of ranked_ when the entry was added, and thus its place in the order of discovery.
    size_t order;
    std::string text;
  };

  void Diagnose(Importance importance, const std::string& text) {
    if (currentFile_ != nullptr) {
      // The file's own list takes the bare text, while the folder-wide one puts the file name in
      // front, as in "Lists.csv.enc: 3 rows skipped", because its entries stand without a heading.
      currentFile_->problems.push_back(text);
      ranked_.push_back({importance, ranked_.size(), currentFile_->name + ": " + text});
    } else {
      ranked_.push_back({importance, ranked_.size(), text});
    }
  }

  void DiagnoseWarning(const std::string& text) {
    if (currentFile_ != nullptr) {
      currentFile_->warnings.push_back(text);
      // Warnings are not ranked; they stay in the order in which they were found.
      diagnosis_.warnings.push_back(currentFile_->name + ": " + text);
    } else {
      diagnosis_.warnings.push_back(text);
    }
  }

  // Held by reference, so the options must outlive the recorder.
  const DataCheckOptions& options_;
  std::string report_;
  DataFolderDiagnosis diagnosis_;
  DataFileDiagnosis* currentFile_ = nullptr;  // into diagnosis_.files
  std::vector<Ranked> ranked_;
  uint32_t problems_ = 0;
  uint32_t warnings_ = 0;
};

// What the table of file `index` (load order) holds, once loaded.
std::string TableSummary(const kelda::ReferenceData& data, size_t index) {
  // The case numbers are positions in the load order. Reordering the data files without changing
  // them here would print one table's size under another file.
  switch (index) {
    case 0:
      return Plural(static_cast<uint32_t>(data.validationLists.size()), "validation list");
    case 1:
      return Plural(static_cast<uint32_t>(data.codeLists.size()), "code list");
    case 2:
      return Plural(static_cast<uint32_t>(data.ruleDefinitions.size()), "rule");
    case 3: {
      std::vector<std::string> sets;
      for (const auto& mode : data.ruleSets) {
        for (const auto& set : mode.second) {
          sets.push_back(mode.first + "/" + set.first + " " +
                         Plural(static_cast<uint32_t>(set.second.size()), "rule key"));
        }
      }
      if (sets.empty()) return "no rule sets";
      // Sorted so that the line does not depend on the order in which the tables are walked.
      std::sort(sets.begin(), sets.end());
      std::string text = "rule sets:";
      // Only the heading ends in a colon, so the last character tells whether this is the first
      // set: "rule sets: A/Default 3 rule keys, B/Default 1 rule key".
      for (const std::string& set : sets) text += (text.back() == ':' ? " " : ", ") + set;
      return text;
    }
    case 4:
      return Plural(static_cast<uint32_t>(data.npocByServiceLine.size()), "service line") +
             " with an NPoC";
    case 5:
      return Plural(static_cast<uint32_t>(data.outputCodeByServiceLine.size()), "code") +
             " with an output code";
  }
  return std::string();
}

const char* StatusText(kelda::LoadStatus status) {
  switch (status) {
    case kelda::LoadStatus::Loaded:
      return "loaded";
    case kelda::LoadStatus::FileNotOpened:
      return "a file did not open";
    case kelda::LoadStatus::ListMissing:
      return "Rule missing from list table";
    case kelda::LoadStatus::RuleMissing:
      return "a rule set names a missing rule";
  }
  return "";
}

DataCheckOutcome NotChecked(const std::string& why) {
  DataCheckOutcome outcome;
  // 2 means that the check could not be made at all, as against 1 for a check that found
  // something. The report stays empty, and the reason is given both as the usage error and as the
  // only problem.
  outcome.exitCode = 2;
  outcome.usageError = why;
  outcome.diagnosis.problems.push_back(why);
  return outcome;
}

}  // namespace

DataCheckOutcome CheckDataFolder(const DataCheckOptions& options) {
  DataKey key;
  std::string error;
  if (!ResolveDataKey(options.keyFile, key, error)) return NotChecked(error);
  // With an error code the test returns false instead of throwing when the path cannot be
  // examined; the reason itself is not needed.
  std::error_code ignored;
  if (options.directory.empty() ||
      !std::filesystem::is_directory(FileSystemPath(options.directory), ignored)) {
    return NotChecked(Printable(options.directory) + " is not a folder");
  }
  // The plug-in joins the folder and the file name without a separator.
  const std::string directory = WithTrailingSeparator(options.directory);
  // The plug-in's narrow spelling of the folder, as kelda group passes it.
  const std::string loadPath = PluginPath(directory);
  if (loadPath.empty()) {
    return NotChecked(Printable(options.directory) +
                      " cannot be named in the system's code page, as the plug-in needs");
  }

  kelda::ReferenceData data;
  // Must be set before Load, which deciphers the files with it and takes no key argument.
  data.dataKey = key.key;
  kelda::LoadReport report;
  const kelda::LoadResult result = data.Load(loadPath, &report);

  CheckRecorder recorder(options);
  recorder.Line("Checking " + directory + " with " + key.source);
  // A wrong key turns every file into noise, which rarely even forms a row;
  // a small file's noise may, so the start of each file is judged instead.
  std::vector<DataFileStart> starts;
  uint32_t filesRead = 0;
  uint32_t filesNotText = 0;
  for (const char* name : kelda::kDataFiles) {
    starts.push_back(ProbeDataFileStart(directory + name, key.key));
    // A file that cannot be read, or has less than one block, says nothing about the key and is
    // left out of both counts.
    if (!starts.back().read) continue;
    ++filesRead;
    if (!starts.back().text) ++filesNotText;
  }
  // More than half of the files read must fail to be text: of 6 files, 3 are not enough (6 > 6 is
  // false) but 4 are (8 > 6). A few damaged files thus do not put the blame on the key.
  const bool keyLooksWrong = filesRead > 0 && filesNotText * 2 > filesRead;
  if (keyLooksWrong) {
    const std::string hint = "the files do not decipher with the key from " + key.source + ": " +
                             std::to_string(filesNotText) + " of " + std::to_string(filesRead) +
                             " are not text once deciphered; is the data key right?";
    recorder.Hint("PROBLEM: " + hint, hint);
  }
  std::string failedFile;
  // Found before the main loop, because the entries for files not read have to name the file whose
  // error ended the load.
  for (const FileReport& file : report.files) {
    if (file.end == FileEnd::ReferenceError) failedFile = file.fileName;
  }
  for (size_t i = 0; i < report.files.size(); ++i) {
    const FileReport& file = report.files[i];
    const std::string path = directory + file.fileName;
    const bool loaded = file.end != FileEnd::NotRead && file.end != FileEnd::NotOpened;
    const bool stopped = file.end == FileEnd::RowRuleBroken || file.end == FileEnd::ReferenceError;
    // The whole file is read again only after an early stop, to show the offending row and how
    // many lines there were.
    const DataFileLine stop =
        stopped ? ReadDataFileLine(path, key.key, file.stopLine) : DataFileLine();
    recorder.File(file, failedFile, loaded ? TableSummary(data, i) : std::string(), stop);
    // `starts` follows kDataFiles and `i` follows the report, so both must keep the same order.
    // With a key that looks wrong the deciphered start means nothing, so a mark found there is not
    // reported.
    if (i < starts.size() && starts[i].byteOrderMark && !keyLooksWrong) {
      recorder.Problem(Importance::Finding,
                       "the text starts with a UTF-8 byte-order mark (a spreadsheet's \"CSV "
                       "UTF-8\"): its 3 bytes become part of the first field, which then "
                       "matches nothing; save the source as plain CSV and build again");
    }
    // A file cut short, or copied without enciphering, rarely ends on a block.
    std::error_code sizeError;
    // A missing file sets sizeError and skips both checks, having been reported already. A size of
    // 1003 leaves 3 bytes over (1003 % 8) and is a problem.
    const auto size = std::filesystem::file_size(FileSystemPath(path), sizeError);
    if (!sizeError && size % 8 != 0) {
      recorder.Problem(Importance::Finding,
                       "the file is " + std::to_string(size) +
                           " bytes long, not a whole number of 8-byte blocks: it is cut short or "
                           "not enciphered, and its end reads as noise");
    } else if (!sizeError && size > 0 && loaded &&
               !kelda::LastBlockEndsTheText(LastBlock(path), key.key)) {
      // Reached only when the size is a multiple of 8, because only then are the last 8 bytes a
      // block that can be deciphered by itself. It is a warning, as the file did load.
      recorder.Warning(
          "the file does not end in a line feed and at most 7 filler bytes: it may "
          "be a copy cut while it was being replaced (copy a release into a fresh "
          "folder, then swap folders)");
    }
  }
  // Without this, the findings below would be filed under the last data file.
  recorder.NoFile();
  bool modesPrepare = false;
  // After a failed load some tables may be empty or partial, and looking up names in them would
  // bury the real cause under many names that only seem to be missing.
  if (result.ok()) {
    modesPrepare = recorder.RequiredNames(data);
    recorder.ConditionsWithoutList(data);
    if (options.crossChecks) recorder.CrossChecks(data, loadPath + kelda::kListsFile, key.key);
  } else {
    recorder.Line("Names the grouping modes look up: not checked, the load did not complete");
  }

  // Warnings do not count here; the strict option brings them in only for the exit code below.
  const bool clean = result.ok() && recorder.problems() == 0;
  recorder.Line("Load: " + std::string(StatusText(result.status)) + "; " +
                Plural(recorder.problems(), "problem") + ", " +
                Plural(recorder.warnings(), "warning"));
  if (!result.ok()) {
    recorder.Line("CS_Prepare would fail.");
  } else if (!clean) {
    // The load can succeed and still leave problems, for instance when a broken row ended the
    // reading of a file early.
    recorder.Line("Problems found.");
  } else {
    recorder.Line("OK: CS_Prepare would succeed and every file was read to its end.");
  }

  DataCheckOutcome outcome;
  outcome.exitCode = 0;
  if (!clean || (options.strict && recorder.warnings() != 0)) outcome.exitCode = 1;
  outcome.report = recorder.TakeReport();
  outcome.diagnosis = recorder.TakeDiagnosis();
  // Not the same as `ok`: a file cut short at a broken row makes the exit code 1, yet the modes
  // prepare if every name they need was loaded before it.
  outcome.diagnosis.prepares = result.ok() && modesPrepare;
  outcome.diagnosis.keyLooksWrong = keyLooksWrong;
  outcome.diagnosis.keySource = key.source;
  outcome.diagnosis.ok = outcome.exitCode == 0;
  return outcome;
}

}  // namespace kelda_tool
