// The check loads through ReferenceData::Load with a LoadReport, so it sees
// exactly what the plug-in's preparation sees, then checks the names that
// the grouping modes look up. Problems make the exit code 1: a file that
// did not open, a name that did not resolve, a required list or rule set
// that is absent, and above all a file whose reading stopped before its end,
// which the plug-in accepts without a word.
#include "data_check_command.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "data_key.h"
#include "refdata/condition_type_names.h"
#include "refdata/data_file_codec.h"
#include "refdata/load_report.h"
#include "refdata/reference_data.h"

namespace kelda_tool {
namespace {

using kelda::FileEnd;
using kelda::FileReport;

// How many skipped rows are listed for one file when `allDetails` is off.
constexpr size_t kDetailLimit = 20;

// The last 8 bytes of a file, or fewer when it cannot be read.
std::string LastBlock(const std::string& path) {
  std::string block;
  if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
    // In a file shorter than 8 bytes this seek would land before the start and fails, which leaves
    // the block empty.
    if (std::fseek(file, -8, SEEK_END) == 0) {
      block.resize(8);
      // The inner call reads into the 8 bytes reserved above, and the outer resize then cuts the
      // block to what was really read.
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

// A negative maxFields means there is no upper limit. In the other case the text gives minFields
// as the exact number, so it suits rules where both limits are equal.
std::string RowRule(const FileReport& file) {
  if (file.maxFields < 0) return std::to_string(file.minFields) + " or more fields";
  return "exactly " + std::to_string(file.minFields) + " fields";
}

std::string Plural(uint32_t count, const char* word) {
  return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

// Without a default label, a compiler that warns about unhandled enumerators can point here when a
// reason is added. The return after the switch covers values outside the enumeration.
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

// Prints the findings as they come and counts them. RunDataCheck reads the two counts at the end
// for the summary line and the exit code, so a finding that should affect the result has to go
// through Problem or Warning, not through a bare printf.
class CheckPrinter {
 public:
  explicit CheckPrinter(const DataCheckOptions& options) : options_(options) {}

  void Problem(const std::string& text) {
    std::printf("  PROBLEM: %s\n", text.c_str());
    ++problems_;
  }
  void Warning(const std::string& text) {
    std::printf("  warning: %s\n", text.c_str());
    ++warnings_;
  }

  // Prints one file's part of the report: how the reading ended, then what its table holds, then
  // details of single rows. A file that was not read or not opened has nothing further to show and
  // returns from the switch. `failedFile` names the file where loading ended, and `tables` may be
  // empty, which leaves its line out.
  void File(const FileReport& file, const std::string& failedFile, const std::string& tables) {
    std::printf("%s\n", file.fileName.c_str());
    switch (file.end) {
      case FileEnd::NotRead:
        Problem("not read: loading ended at the error in " + failedFile);
        return;
      case FileEnd::NotOpened:
        Problem("missing or unreadable; the plug-in's preparation fails");
        return;
      case FileEnd::EndOfData:
        std::printf("  %s loaded; read to the end\n", Plural(file.rowsLoaded(), "row").c_str());
        break;
      // Blank or filler lines at the end are a normal way to finish, so this prints the line where
      // they start and counts no problem.
      case FileEnd::TrailingFiller:
        std::printf("  %s loaded; read to the end (blank or filler lines from line %u on)\n",
                    Plural(file.rowsLoaded(), "row").c_str(), file.stopLine);
        break;
      // The rows before the broken one were loaded and are reported as such. The problem text
      // gives both the field count found and the one required, which helps to tell a damaged row
      // from a wrong file.
      case FileEnd::RowRuleBroken:
        std::printf("  %s loaded\n", Plural(file.rowsLoaded(), "row").c_str());
        Problem("loading stopped early at line " + std::to_string(file.stopLine) +
                ": the row has " + Plural(static_cast<uint32_t>(file.stopFieldCount), "field") +
                ", rows must have " + RowRule(file) + "; " + Plural(file.rowsIgnored, "later row") +
                " ignored without a word");
        break;
      case FileEnd::ReferenceError:
        std::printf("  %s loaded\n", Plural(file.rowsLoaded(), "row").c_str());
        Problem("loading ended at line " + std::to_string(file.stopLine) +
                ": a name that does not resolve (below); the plug-in's preparation fails");
        break;
    }
    if (!tables.empty()) std::printf("  %s\n", tables.c_str());
    if (file.rowsEndingInCarriageReturn != 0) {
      Problem(Plural(file.rowsEndingInCarriageReturn, "row") +
              " end in a carriage return, from line " +
              std::to_string(file.firstCarriageReturnLine) +
              " on: the file has Windows line ends, and the carriage return stays part of the "
              "last field, so those codes match nothing");
    }
    // The kind of name decides which file it should have been defined in: list names in the lists
    // file, rule names in the rule definitions. These lines add no problem of their own; the
    // ReferenceError case above has already counted one for the file.
    for (const kelda::UnresolvedName& name : file.unresolved) {
      const bool list = name.kind == kelda::UnresolvedName::Kind::ListName;
      std::printf("  line %u: %s \"%s\" is not in %s%s\n", name.line, list ? "list" : "rule",
                  Printable(name.name).c_str(), list ? "Lists.csv.enc" : "RuleDefs.csv.enc",
                  name.afterError ? " (after the error; the plug-in never reads it)" : "");
    }
    if (!file.skipped.empty()) {
      // One warning per file, however many rows were skipped, so the warning total does not grow
      // with the rows.
      Warning(Plural(file.rowsSkipped, "row") + " skipped");
      size_t shown = 0;
      for (const kelda::SkippedRow& row : file.skipped) {
        // With 25 recorded rows and no --all, 20 are listed and the last line says "... and 5
        // more".
        if (!options_.allDetails && shown == kDetailLimit) {
          std::printf("    ... and %u more (--all lists them)\n",
                      static_cast<unsigned>(file.skipped.size() - shown));
          break;
        }
        // The temporary string behind c_str() lives until the printf call is complete, so passing
        // its pointer here is valid.
        std::printf("    line %u: %s%s%s\n", row.line, SkipReason(row.reason),
                    row.detail.empty() ? "" : " ",
                    row.detail.empty() ? "" : ("\"" + Printable(row.detail) + "\"").c_str());
        ++shown;
      }
    }
  }

  // Needs a completely loaded `data`; after a load that ended early, names would be reported
  // missing merely because their file was not reached. A missing code list or Default rule set is
  // a problem, a missing validation list a warning, since the modes still prepare without it.
  void RequiredNames(const kelda::ReferenceData& data) {
    std::printf("Names the grouping modes look up\n");
    uint32_t present = 0;
    for (const char* name : kRequiredCodeLists) {
      if (data.codeLists.count(name) != 0) {
        ++present;
      } else {
        Problem(std::string("code list \"") + name + "\" is missing; the modes do not prepare");
      }
    }
    for (const char* mode : kRequiredRuleSetModes) {
      auto found = data.ruleSets.find(mode);
      // The mode has to be found before its sets are searched; the short-circuit keeps an end
      // iterator from being dereferenced.
      if (found != data.ruleSets.end() && found->second.count("Default") != 0) {
        ++present;
      } else {
        Problem(std::string("rule set ") + mode + "/Default is missing; the " + mode +
                " mode does not prepare");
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
    // The total is taken from the arrays, here 5 + 2 + 10 = 17, so it follows when a name is added
    // to one of them.
    std::printf(
        "  %u of %u present\n", present,
        static_cast<unsigned>(std::size(kRequiredCodeLists) + std::size(kRequiredRuleSetModes) +
                              std::size(kValidationListNames)));
  }

  void ConditionsWithoutList(const kelda::ReferenceData& data) {
    for (const auto& rule : data.ruleDefinitions) {
      for (size_t i = 0; i < rule.second.size(); ++i) {
        const kelda::RuleCondition& condition = rule.second[i];
        // Conditions of type True are left out because they need no list. Any other type without
        // one gets a warning each, numbered from 1 within its rule.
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

 private:
  // Held by reference, so the options must outlive the printer.
  const DataCheckOptions& options_;
  uint32_t problems_ = 0;
  uint32_t warnings_ = 0;
};

// What the table of file `index` (load order) holds, once loaded.
std::string TableSummary(const kelda::ReferenceData& data, size_t index) {
  // The case numbers must stay in step with the order of `report.files`, since RunDataCheck passes
  // the position in that vector as `index`. An index past the last case gives an empty string, for
  // which File prints no line.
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
      // Sorted, so the line does not depend on the order in which the tables yield modes and sets.
      std::sort(sets.begin(), sets.end());
      std::string text = "rule sets:";
      // Each set's text ends in "rule key" or "rule keys", so a colon at the end can only mean
      // that no set has been added yet. The result reads like "rule sets: APC/Default 120 rule
      // keys, NAC/Default 1 rule key".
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

}  // namespace

// Runs the whole check and returns the exit code. The key and the folder are settled first, and a
// failure there returns 2 before anything is loaded. After the load, the report is printed file by
// file, then the lookups across tables if the load was complete, then the summary.
int RunDataCheck(const DataCheckOptions& options) {
  DataKey key;
  std::string error;
  if (!ResolveDataKey(options.keyFile, key, error)) {
    std::fprintf(stderr, "kelda data check: %s\n", error.c_str());
    return 2;
  }
  // The overload with an error code does not throw; a path that can't be examined simply counts as
  // not a folder.
  std::error_code ignored;
  if (!std::filesystem::is_directory(options.directory, ignored)) {
    std::fprintf(stderr, "kelda data check: %s is not a folder\n", options.directory.c_str());
    return 2;
  }
  // The plug-in joins the folder and the file name without a separator.
  std::string directory = options.directory;
  // back() needs a non-empty string, which holds here because an empty path was turned away by the
  // folder test above.
  if (directory.back() != '/' && directory.back() != '\\') directory += '/';

  kelda::ReferenceData data;
  // Has to be set before Load, which deciphers the files with it.
  data.dataKey = key.key;
  kelda::LoadReport report;
  const kelda::LoadResult result = data.Load(directory, &report);

  std::printf("Checking %s with %s\n", directory.c_str(), key.source.c_str());
  CheckPrinter printer(options);
  std::string failedFile;
  bool everyFileStoppedAtLineOne = true;
  for (const FileReport& file : report.files) {
    if (file.end == FileEnd::ReferenceError) failedFile = file.fileName;
    everyFileStoppedAtLineOne =
        everyFileStoppedAtLineOne && file.end == FileEnd::RowRuleBroken && file.stopLine <= 2;
  }
  for (size_t i = 0; i < report.files.size(); ++i) {
    const FileReport& file = report.files[i];
    // Files that stopped early still count as loaded here, so their table summary shows what was
    // read up to that point.
    const bool loaded = file.end != FileEnd::NotRead && file.end != FileEnd::NotOpened;
    printer.File(file, failedFile, loaded ? TableSummary(data, i) : std::string());
    // A file cut short, or copied without enciphering, rarely ends on a block.
    std::error_code sizeError;
    const auto size = std::filesystem::file_size(directory + file.fileName, sizeError);
    // The error is tested first because the size means nothing when the call failed; a missing
    // file thus gets no second problem here. A file of 1001 bytes leaves a remainder of 1 and is
    // reported, while one of 1000 bytes goes on to the test of its last block. That test is
    // limited to loaded files, but the size test also covers files that were present and not read.
    if (!sizeError && size % 8 != 0) {
      printer.Problem("the file is " + std::to_string(size) +
                      " bytes long, not a whole number of 8-byte blocks: it is cut short or "
                      "not enciphered, and its end reads as noise");
    } else if (!sizeError && size > 0 && loaded &&
               !kelda::LastBlockEndsTheText(LastBlock(directory + file.fileName), key.key)) {
      // Catches what the size test can't: a file cut exactly between two blocks. The ending is a
      // hint and no proof, hence a warning.
      printer.Warning(
          "the file does not end in a line feed and at most 7 filler bytes: it may "
          "be a copy cut while it was being replaced (copy a release into a fresh "
          "folder, then swap folders)");
    }
  }
  // Both checks search the finished tables, so they run after a complete load only.
  if (result.ok()) {
    printer.RequiredNames(data);
    printer.ConditionsWithoutList(data);
  } else {
    std::printf("Names the grouping modes look up: not checked, the load did not complete\n");
  }
  // A hint for the reader that adds to neither count; the broken rows were already counted file by
  // file.
  if (everyFileStoppedAtLineOne) {
    std::printf("Every file stopped at its first row: is the data key right?\n");
  }

  // A load can succeed and still leave problems, for example a file whose reading stopped early.
  // That case ends in "Problems found." and not in the CS_Prepare failure line.
  const bool prepares = result.ok() && printer.problems() == 0;
  std::printf("Load: %s; %s, %s\n", StatusText(result.status),
              Plural(printer.problems(), "problem").c_str(),
              Plural(printer.warnings(), "warning").c_str());
  if (!result.ok()) {
    std::printf("CS_Prepare would fail.\n");
  } else if (!prepares) {
    std::printf("Problems found.\n");
  } else {
    std::printf("OK: CS_Prepare would succeed and every file was read to its end.\n");
  }
  if (printer.problems() != 0 || !result.ok()) return 1;
  // Strict mode changes the exit code alone; the printed lines are the same with and without it.
  if (options.strict && printer.warnings() != 0) return 1;
  return 0;
}

}  // namespace kelda_tool
