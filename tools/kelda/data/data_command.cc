// `kelda data`: tools for reference-data authors. The data key never comes
// from the command line: it is read from KELDA_DATA_KEY or a key file.
#include <memory>
#include <string>

#include "data_check_command.h"
#include "data_cipher_commands.h"
#include "data_commands.h"
#include "data_diff_command.h"
#include "platform.h"

namespace kelda_tool {
namespace {

// Closes the help of `kelda data` and of each of its subcommands, so a change in how the key is
// found or in the exit codes has to suit them all.
constexpr const char* kKeyFooter =
    "The data key is taken from --key-file (its first line), else from the environment\n"
    "variable KELDA_DATA_KEY when set and non-empty, else the default data key. It is\n"
    "never accepted on the command line and never printed.\n"
    "Exit codes: 0 success, 1 problems found in the data, 2 usage or file errors.\n";

// Describes the object that DiagnosisJson writes, so a key added or renamed there must be changed
// here too. The blank line at its end separates it from kKeyFooter, which follows it in the help
// of `check`.
constexpr const char* kJsonFooter =
    "With --json, one JSON object on one line instead of the report, for programs:\n"
    "  \"ok\"        true exactly when the exit code is 0: CS_Prepare would succeed and\n"
    "              every file was read to its end with nothing missing\n"
    "  \"prepares\"  whether CS_Prepare would succeed\n"
    "  \"problems\"  one-line texts, most important first, each file's led by its name\n"
    "  \"warnings\"  one-line texts that do not make the check fail (unless --strict)\n"
    "  \"keyLooksWrong\"  true when most files do not decipher into text\n"
    "  \"keySource\" where the key came from (never the key)\n"
    "  \"missingValidationLists\"  validation lists the modes check that are absent\n"
    "  \"files\"     per data file in load order: \"name\", \"rowsLoaded\",\n"
    "              \"stoppedAtLine\" (null when read to its end, 0 when not read at all),\n"
    "              \"lineCount\" and \"stopRow\" (the row where it stopped, printable;\n"
    "              both null unless it stopped early), \"problems\", \"warnings\"\n"
    "A folder that cannot be checked gives \"ok\" false with the reason in \"problems\";\n"
    "errors in the command line itself go to standard error only.\n\n";

// Shared by encrypt, decrypt and build; for build, `input` and `output` are folders instead of
// files.
struct CipherArguments {
  std::string input;
  std::string output;
  std::string keyFile;
};

// `examples` lead the footer, which then says where the key comes from.
void AddKeyFileOption(CLI::App& command, std::string& keyFile, const char* examples) {
  // A CLI11 validator accepts with an empty string and rejects with any other, which becomes the
  // error text. It runs while the command line is parsed, so a wrong path is reported before any
  // handler starts. A folder is rejected as well, because only a regular file passes.
  command.add_option("--key-file", keyFile, "File whose first line is the data key")
      ->check(
          [](const std::string& path) {
            // CLI::ExistingFile's own look-up misses UTF-8 names on Windows.
            return StatPath(path).kind == PathKind::kRegular ? std::string()
                                                             : "File does not exist: " + path;
          },
          "")
      ->type_name("FILE");
  // footer() replaces the text set before, so a command that needs more in its help must set or
  // extend its footer after this call.
  command.footer(std::string("Examples:\n") + examples + "\n" + kKeyFooter);
}

}  // namespace

// Builds the command tree but does no data work. Parsing fills the options of the chosen
// subcommand and its callback stores a handler in `run`, which the caller invokes afterwards. The
// callbacks hold `run` by reference, so it must still exist when `app` is parsed.
void RegisterDataCommands(CLI::App& app, Handler& run) {
  auto* data = app.add_subcommand(
      "data", "Reference data: encipher, decipher, build, check, compare releases");
  // Exactly one subcommand is needed, so `kelda data` alone is a usage error.
  data->require_subcommand(1);
  data->footer(std::string("Examples:\n"
                           "  kelda data build data/sample/ out/\n"
                           "  kelda data check out/\n"
                           "  kelda data diff release-2022/ release-2023/\n\n") +
               kKeyFooter);

  // The options write into this object during parsing, after this function has returned, so it
  // cannot be a local variable. The callback's copy of the shared_ptr keeps it alive, and the
  // handler's copy does so until the work is done.
  auto encrypt = std::make_shared<CipherArguments>();
  auto* encryptCommand =
      data->add_subcommand("encrypt", "Encipher one CSV file into a data file (.csv.enc)");
  encryptCommand->add_option("INPUT", encrypt->input, "CSV file")->required()->type_name("FILE");
  encryptCommand->add_option("OUTPUT", encrypt->output, "Data file to write")
      ->required()
      ->type_name("FILE");
  AddKeyFileOption(*encryptCommand, encrypt->keyFile,
                   "  kelda data encrypt Lists.csv out/Lists.csv.enc\n"
                   "  kelda data encrypt --key-file release.key Lists.csv out/Lists.csv.enc\n");
  // Two steps: the outer lambda runs during parsing and only stores the inner one, which does the
  // work when `run` is called. The inner one reads the arguments at that time, when they are all
  // filled in.
  encryptCommand->callback([&run, encrypt] {
    run = [encrypt] { return RunDataEncrypt(encrypt->input, encrypt->output, encrypt->keyFile); };
  });

  auto decrypt = std::make_shared<CipherArguments>();
  auto* decryptCommand =
      data->add_subcommand("decrypt", "Decipher one data file (.csv.enc) back into CSV");
  decryptCommand->add_option("INPUT", decrypt->input, "Data file")->required()->type_name("FILE");
  // The "-" gets no special treatment here; it is passed on as it stands, and RunDataDecrypt
  // writes to standard output for it.
  decryptCommand->add_option("OUTPUT", decrypt->output, "CSV file to write, - for stdout")
      ->required()
      ->type_name("FILE");
  AddKeyFileOption(*decryptCommand, decrypt->keyFile,
                   "  kelda data decrypt data/Lists.csv.enc Lists.csv\n"
                   "  kelda data decrypt data/RuleDefs.csv.enc - | grep Cardiac\n");
  decryptCommand->callback([&run, decrypt] {
    run = [decrypt] { return RunDataDecrypt(decrypt->input, decrypt->output, decrypt->keyFile); };
  });

  auto build = std::make_shared<CipherArguments>();
  auto* buildCommand = data->add_subcommand(
      "build", "Encipher a folder of the six CSV files into a data folder for CS_Prepare");
  // type_name only sets the label shown in the help. The folder is not checked during parsing:
  // RunDataBuild finds out that SRC is not a folder and returns 2.
  buildCommand
      ->add_option("SRC", build->input, "Folder holding ValidationLists.csv, Lists.csv, ...")
      ->required()
      ->type_name("DIR");
  buildCommand->add_option("DEST", build->output, "Data folder to write the .csv.enc files into")
      ->required()
      ->type_name("DIR");
  AddKeyFileOption(*buildCommand, build->keyFile,
                   "  kelda data build data/sample/ out/\n"
                   "  kelda data build --key-file release.key sources/ release-2023/\n");
  buildCommand->callback([&run, build] {
    run = [build] { return RunDataBuild(build->input, build->output, build->keyFile); };
  });

  // The options are bound straight to the structure RunDataDiff takes, so a new option needs a
  // field there and a line here, with no change to the callback.
  auto diff = std::make_shared<DataDiffOptions>();
  auto* diffCommand = data->add_subcommand(
      "diff", "What changed between two releases: lists and codes, ranks, rules, mappings");
  diffCommand->add_option("OLD", diff->before, "Data folder, or folder of the six CSV sources")
      ->required()
      ->type_name("DIR");
  diffCommand->add_option("NEW", diff->after, "Data folder, or folder of the six CSV sources")
      ->required()
      ->type_name("DIR");
  diffCommand->add_flag("--all", diff->all, "List every changed code, not the first five");
  AddKeyFileOption(
      *diffCommand, diff->keyFile,
      "  kelda data diff release-2022/ release-2023/\n"
      "  kelda data diff --all release-2023/ sources/   (a built folder against its sources)\n");
  // Extends the footer set by AddKeyFileOption instead of replacing it, which keeps the examples
  // and the key's description. The added line gives the exit codes as they apply to diff, where 1
  // means that the releases differ.
  diffCommand->footer(diffCommand->get_footer() +
                      "Exit codes: 0 no difference, 1 differences, 2 a release cannot be read.\n");
  diffCommand->callback([&run, diff] { run = [diff] { return RunDataDiff(*diff); }; });

  auto check = std::make_shared<DataCheckOptions>();
  auto* checkCommand = data->add_subcommand(
      "check",
      "Load a data folder exactly as CS_Prepare does and report, per file, what was loaded and "
      "where and why loading stopped");
  checkCommand->add_option("DIR", check->directory, "Data folder holding the six .csv.enc files")
      ->required()
      ->type_name("DIR");
  checkCommand->add_flag("--strict", check->strict, "Count warnings as problems (exit code 1)");
  checkCommand->add_flag("--all", check->allDetails, "List every skipped row");
  checkCommand->add_flag("--json", check->json, "Print the findings as JSON (below)");
  // Called here for the option alone: the footer it sets is replaced by the next statement, so the
  // examples are left empty. In the opposite order the description of the JSON would be lost from
  // the help.
  AddKeyFileOption(*checkCommand, check->keyFile, "");
  checkCommand->footer(
      std::string("Examples:\n"
                  "  kelda data check data/\n"
                  "  kelda data check --json --key-file release.key release-2023/\n\n") +
      kJsonFooter + kKeyFooter);
  checkCommand->callback([&run, check] { run = [check] { return RunDataCheck(*check); }; });
}

}  // namespace kelda_tool
