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

#include "data_key.h"
#include "platform.h"
#include "refdata/condition_type_names.h"
#include "refdata/data_file_codec.h"
#include "refdata/load_report.h"
#include "refdata/reference_data.h"

namespace kelda_tool {
namespace {

using kelda::FileEnd;
using kelda::FileReport;

constexpr size_t kDetailLimit = 20;

// The last 8 bytes of a file, or fewer when it cannot be read.
std::string LastBlock(const std::string& path) {
  std::string block;
  if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
    if (std::fseek(file, -8, SEEK_END) == 0) {
      block.resize(8);
      block.resize(std::fread(&block[0], 1, 8, file));
    }
    std::fclose(file);
  }
  return block;
}

// Code lists and rule sets without which a mode does not prepare.
const char* const kRequiredCodeLists[] = {"Approach", "Site", "ProcHier", "KELDA_dom",
                                          "KELDA_dom_sp"};
const char* const kRequiredRuleSetModes[] = {"APC", "NAC"};
// Validation lists that the modes check fields against; a missing one
// leaves its field unchecked.
const char* const kValidationListNames[] = {"ADMIMETH", "Age",  "SEX", "MAINSPEF", "CLASSPAT",
                                            "TRETSPEF", "OPCS", "ICD", "ATTENDED", "REFSOURC"};

// Ranks of the diagnosis' problems, most important first. Findings keep
// the load order among themselves: each file is read with the tables of the
// files before it, so an earlier file's problem (a list file cut short) is
// often the cause of a later one's (a rule naming a list that was cut off).
enum class Importance {
  ExplainsTheRest,
  Finding,
  NotReached,
  WarningWhenStrict,
};

// Text from the file as it can be shown: other bytes than printable ASCII
// (a wrong key or a cut file gives plenty) as \xNN.
std::string Printable(const std::string& text) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string shown;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && c != '\\') {
      shown.push_back(c);
    } else {
      shown += "\\x";
      shown.push_back(kDigits[byte >> 4]);
      shown.push_back(kDigits[byte & 15]);
    }
  }
  return shown;
}

std::string RowRule(const FileReport& file) {
  if (file.maxFields < 0) return std::to_string(file.minFields) + " or more fields";
  return "exactly " + std::to_string(file.minFields) + " fields";
}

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
    ++problems_;
    Diagnose(importance, oneLine.empty() ? text : oneLine);
  }

  void Warning(const std::string& text, const std::string& oneLine = "") {
    Line("  warning: " + text);
    ++warnings_;
    const std::string& shown = oneLine.empty() ? text : oneLine;
    if (options_.strict) Diagnose(Importance::WarningWhenStrict, shown);
    DiagnoseWarning(shown);
  }

  // A hint the report gives as a plain line, and the diagnosis as its first
  // problem.
  void Hint(const std::string& text, const std::string& oneLine) {
    Line(text);
    ranked_.push_back({Importance::ExplainsTheRest, ranked_.size(), oneLine});
  }

  // Findings from here on are the file's, until NoFile.
  void StartFile(const FileReport& file) {
    DataFileDiagnosis entry;
    entry.name = file.fileName;
    entry.rowsLoaded = file.rowsLoaded();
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
    currentFile_ = &diagnosis_.files.back();
  }
  void NoFile() { currentFile_ = nullptr; }

  void File(const FileReport& file, const std::string& failedFile, const std::string& tables) {
    StartFile(file);
    Line(file.fileName);
    switch (file.end) {
      case FileEnd::NotRead:
        Problem(Importance::NotReached, "not read: loading ended at the error in " + failedFile);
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
      case FileEnd::RowRuleBroken:
        Line("  " + Plural(file.rowsLoaded(), "row") + " loaded");
        Problem(Importance::Finding,
                "loading stopped early at line " + std::to_string(file.stopLine) +
                    ": the row has " + Plural(static_cast<uint32_t>(file.stopFieldCount), "field") +
                    ", rows must have " + RowRule(file) + "; " +
                    Plural(file.rowsIgnored, "later row") + " ignored without a word");
        break;
      case FileEnd::ReferenceError: {
        Line("  " + Plural(file.rowsLoaded(), "row") + " loaded");
        std::string cause = "a name that does not resolve";
        for (const kelda::UnresolvedName& name : file.unresolved) {
          if (!name.afterError && name.line == file.stopLine) cause = UnresolvedNameText(name);
        }
        const std::string stop = "loading ended at line " + std::to_string(file.stopLine) + ": ";
        const std::string consequence = "; the plug-in's preparation fails";
        Problem(Importance::Finding, stop + "a name that does not resolve (below)" + consequence,
                stop + cause + consequence);
        break;
      }
    }
    if (!tables.empty()) Line("  " + tables);
    if (file.rowsEndingInCarriageReturn != 0) {
      Problem(Importance::Finding,
              Plural(file.rowsEndingInCarriageReturn, "row") +
                  " end in a carriage return, from line " +
                  std::to_string(file.firstCarriageReturnLine) +
                  " on: the file has Windows line ends, and the carriage return stays part of the "
                  "last field, so those codes match nothing");
    }
    const kelda::UnresolvedName* firstAfterError = nullptr;
    uint32_t namesAfterError = 0;
    for (const kelda::UnresolvedName& name : file.unresolved) {
      Line("  line " + std::to_string(name.line) + ": " + UnresolvedNameText(name) +
           (name.afterError ? " (after the error; the plug-in never reads it)" : ""));
      if (name.afterError && namesAfterError++ == 0) firstAfterError = &name;
    }
    if (firstAfterError != nullptr) {
      const bool one = namesAfterError == 1;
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
        if (!options_.allDetails && shown == kDetailLimit) {
          Line("    ... and " + std::to_string(file.skipped.size() - shown) +
               " more (--all lists them)");
          break;
        }
        Line("    " + SkippedRowText(row));
        ++shown;
      }
    }
  }

  // Whether every list and rule set the modes need is there.
  bool RequiredNames(const kelda::ReferenceData& data) {
    Line("Names the grouping modes look up");
    uint32_t present = 0;
    bool modesPrepare = true;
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
      }
    }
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
  std::string TakeReport() { return std::move(report_); }

  DataFolderDiagnosis TakeDiagnosis() {
    std::stable_sort(ranked_.begin(), ranked_.end(), [](const Ranked& a, const Ranked& b) {
      return a.importance != b.importance ? a.importance < b.importance : a.order < b.order;
    });
    for (Ranked& problem : ranked_) diagnosis_.problems.push_back(std::move(problem.text));
    ranked_.clear();
    return std::move(diagnosis_);
  }

 private:
  struct Ranked {
    Importance importance;
    size_t order;
    std::string text;
  };

  void Diagnose(Importance importance, const std::string& text) {
    if (currentFile_ != nullptr) {
      currentFile_->problems.push_back(text);
      ranked_.push_back({importance, ranked_.size(), currentFile_->name + ": " + text});
    } else {
      ranked_.push_back({importance, ranked_.size(), text});
    }
  }

  void DiagnoseWarning(const std::string& text) {
    if (currentFile_ != nullptr) {
      currentFile_->warnings.push_back(text);
      diagnosis_.warnings.push_back(currentFile_->name + ": " + text);
    } else {
      diagnosis_.warnings.push_back(text);
    }
  }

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
      std::sort(sets.begin(), sets.end());
      std::string text = "rule sets:";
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
  data.dataKey = key.key;
  kelda::LoadReport report;
  const kelda::LoadResult result = data.Load(loadPath, &report);

  CheckRecorder recorder(options);
  recorder.Line("Checking " + directory + " with " + key.source);
  std::string failedFile;
  bool everyFileStoppedAtLineOne = true;
  for (const FileReport& file : report.files) {
    if (file.end == FileEnd::ReferenceError) failedFile = file.fileName;
    everyFileStoppedAtLineOne =
        everyFileStoppedAtLineOne && file.end == FileEnd::RowRuleBroken && file.stopLine <= 2;
  }
  for (size_t i = 0; i < report.files.size(); ++i) {
    const FileReport& file = report.files[i];
    const bool loaded = file.end != FileEnd::NotRead && file.end != FileEnd::NotOpened;
    recorder.File(file, failedFile, loaded ? TableSummary(data, i) : std::string());
    // A file cut short, or copied without enciphering, rarely ends on a block.
    std::error_code sizeError;
    const auto size =
        std::filesystem::file_size(FileSystemPath(directory + file.fileName), sizeError);
    if (!sizeError && size % 8 != 0) {
      recorder.Problem(Importance::Finding,
                       "the file is " + std::to_string(size) +
                           " bytes long, not a whole number of 8-byte blocks: it is cut short or "
                           "not enciphered, and its end reads as noise");
    } else if (!sizeError && size > 0 && loaded &&
               !kelda::LastBlockEndsTheText(LastBlock(directory + file.fileName), key.key)) {
      recorder.Warning(
          "the file does not end in a line feed and at most 7 filler bytes: it may "
          "be a copy cut while it was being replaced (copy a release into a fresh "
          "folder, then swap folders)");
    }
  }
  recorder.NoFile();
  bool modesPrepare = false;
  if (result.ok()) {
    modesPrepare = recorder.RequiredNames(data);
    recorder.ConditionsWithoutList(data);
  } else {
    recorder.Line("Names the grouping modes look up: not checked, the load did not complete");
  }
  if (everyFileStoppedAtLineOne) {
    recorder.Hint(
        "Every file stopped at its first row: is the data key right?",
        "every file stopped at its first row: is the data key (" + key.source + ") right?");
  }

  const bool clean = result.ok() && recorder.problems() == 0;
  recorder.Line("Load: " + std::string(StatusText(result.status)) + "; " +
                Plural(recorder.problems(), "problem") + ", " +
                Plural(recorder.warnings(), "warning"));
  if (!result.ok()) {
    recorder.Line("CS_Prepare would fail.");
  } else if (!clean) {
    recorder.Line("Problems found.");
  } else {
    recorder.Line("OK: CS_Prepare would succeed and every file was read to its end.");
  }

  DataCheckOutcome outcome;
  outcome.exitCode = 0;
  if (!clean || (options.strict && recorder.warnings() != 0)) outcome.exitCode = 1;
  outcome.report = recorder.TakeReport();
  outcome.diagnosis = recorder.TakeDiagnosis();
  outcome.diagnosis.prepares = result.ok() && modesPrepare;
  outcome.diagnosis.ok = outcome.exitCode == 0;
  return outcome;
}

}  // namespace kelda_tool
