// Whole files are read and written at once: data files are small, and these
// commands serve data authors, not the plug-in's load path. Files are
// written through ReplacementFile, so a failed run leaves earlier ones whole.
#include "data_cipher_commands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "data_folder_check.h"
#include "data_key.h"
#include "data_text.h"
#include "platform.h"
#include "refdata/data_file_codec.h"
#include "refdata/reference_data.h"

namespace kelda_tool {
namespace {

constexpr int kProblemsFound = 1;
constexpr int kFileError = 2;

// False with the system's reason in `error`.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error) {
  std::FILE* file = OpenFile(path, "rb");
  if (file == nullptr) {
    error = std::strerror(errno);
    return false;
  }
  bytes.clear();
  char buffer[16384];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
  const bool ok = std::ferror(file) == 0;
  if (!ok) error = std::strerror(errno);
  std::fclose(file);
  return ok;
}

// Standard output is in binary mode on Windows too (PrepareStandardStreams).
bool WriteWholeFile(const std::string& path, const std::string& bytes, std::string& error) {
  if (path == "-") {
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() &&
                    std::fflush(stdout) == 0;
    if (!ok) error = std::strerror(errno);
    return ok;
  }
  ReplacementFile file;
  int code = 0;
  if (!file.Open(path, code)) {
    error = std::strerror(code);
    return false;
  }
  if (std::fwrite(bytes.data(), 1, bytes.size(), file.stream()) != bytes.size()) {
    error = std::strerror(errno);
    return false;
  }
  if (file.Commit(code)) return true;
  error = std::strerror(code);
  return false;
}

int Fail(const char* command, const std::string& message, int exitCode = kFileError) {
  std::fprintf(stderr, "kelda data %s: %s\n", command, message.c_str());
  return exitCode;
}

bool Key(const char* command, const std::string& keyFile, DataKey& key, int& exitCode) {
  std::string error;
  if (ResolveDataKey(keyFile, key, error)) return true;
  exitCode = Fail(command, error);
  return false;
}

// The key and the whole input file, or false with `exitCode` set.
bool KeyAndInput(const char* command, const std::string& keyFile, const std::string& input,
                 DataKey& key, std::string& bytes, int& exitCode) {
  if (!Key(command, keyFile, key, exitCode)) return false;
  std::string error;
  if (ReadWholeFile(input, bytes, error)) return true;
  exitCode = Fail(command, "cannot read " + input + ": " + error);
  return false;
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// For a file named as one of the six: why its first row breaks that file's
// row rule, as its loader reads it; empty when it does not (or the name is
// none of the six).
std::string FirstRowProblem(const std::string& path, const std::string& key) {
  const std::string name = BaseName(path);
  kelda::ReferenceData data;
  data.dataKey = key;
  kelda::FileReport report;
  report.fileName = name;
  if (name == kelda::kValidationListsFile) {
    data.LoadValidationLists(path, &report);
  } else if (name == kelda::kListsFile) {
    data.LoadLists(path, &report);
  } else if (name == kelda::kRuleDefinitionsFile) {
    data.LoadRuleDefinitions(path, &report);
  } else if (name == kelda::kTriggerRulesFile) {
    data.LoadTriggerRules(path, &report);
  } else if (name == kelda::kServiceLineToNpocFile) {
    data.LoadServiceLineToNpoc(path, &report);
  } else if (name == kelda::kServiceLineToOutputCodeFile) {
    data.LoadServiceLineToOutputCode(path, &report);
  } else {
    return std::string();
  }
  // The rule sets' file begins with a header line that is not read.
  const uint32_t firstRow = name == kelda::kTriggerRulesFile ? 2 : 1;
  if (report.end != kelda::FileEnd::RowRuleBroken || report.stopLine != firstRow) {
    return std::string();
  }
  const std::string rule = report.maxFields < 0
                               ? std::to_string(report.minFields) + " or more fields"
                               : "exactly " + std::to_string(report.minFields) + " fields";
  return "its first row has " + std::to_string(report.stopFieldCount) + " field" +
         (report.stopFieldCount == 1 ? "" : "s") + ", and rows of " + name + " must have " + rule +
         ": is it another of the six files under this name?";
}

}  // namespace

int RunDataEncrypt(const std::string& input, const std::string& output,
                   const std::string& keyFile) {
  DataKey key;
  std::string bytes;
  int exitCode = 0;
  if (!KeyAndInput("encrypt", keyFile, input, key, bytes, exitCode)) return exitCode;
  std::string error;
  if (!WriteWholeFile(output, kelda::EncipherDataText(bytes, key.key), error)) {
    return Fail("encrypt", "cannot write " + output + ": " + error);
  }
  return 0;
}

int RunDataDecrypt(const std::string& input, const std::string& output,
                   const std::string& keyFile) {
  DataKey key;
  std::string bytes;
  int exitCode = 0;
  if (!KeyAndInput("decrypt", keyFile, input, key, bytes, exitCode)) return exitCode;
  std::string error;
  if (bytes.size() % 8 != 0) {
    std::fprintf(stderr,
                 "kelda data decrypt: warning: %s is not a whole number of 8-byte blocks; "
                 "its last %u bytes are ignored\n",
                 input.c_str(), static_cast<unsigned>(bytes.size() % 8));
  }
  const std::string text = kelda::DecipherDataText(bytes, key.key);
  // Judged by its start, like `kelda data check`: a block damaged further
  // on is worth seeing in the deciphered text.
  if (!LooksLikeText(text.substr(0, 64))) {
    return Fail("decrypt",
                input + " does not decipher into text with " + key.source +
                    ": is the key right, or is the file not enciphered (already CSV)? "
                    "Nothing written",
                kProblemsFound);
  }
  const std::string rowProblem = FirstRowProblem(input, key.key);
  if (!rowProblem.empty()) {
    return Fail("decrypt", input + ": " + rowProblem + " Nothing written", kProblemsFound);
  }
  if (!WriteWholeFile(output, text, error)) {
    return Fail("decrypt", "cannot write " + output + ": " + error);
  }
  return 0;
}

int RunDataBuild(const std::string& source, const std::string& destination,
                 const std::string& keyFile) {
  DataKey key;
  int exitCode = 0;
  if (!Key("build", keyFile, key, exitCode)) return exitCode;
  namespace fs = std::filesystem;
  std::error_code error;
  if (!fs::is_directory(FileSystemPath(source), error)) {
    return Fail("build", source + " is not a folder");
  }

  // All six are read before anything is written, so a missing source
  // leaves no folder and no file behind.
  std::string texts[6];
  for (size_t i = 0; i < 6; ++i) {
    std::string name = kelda::kDataFiles[i];
    name.resize(name.size() - 4);  // "X.csv.enc" comes from "X.csv"
    const std::string path = Utf8Path(FileSystemPath(source) / name);
    std::string reason;
    if (!ReadWholeFile(path, texts[i], reason)) {
      std::string message = "cannot read " + path;
      message += ": " + reason + "; nothing written";
      return Fail("build", message);
    }
  }
  const bool created = !fs::exists(FileSystemPath(destination), error);
  fs::create_directories(FileSystemPath(destination), error);
  if (!fs::is_directory(FileSystemPath(destination), error)) {
    return Fail("build", "cannot create the folder " + destination + ": " + error.message());
  }
  // Each file goes under a temporary name first; only when all six are
  // written do they take their names, so the folder holds one release.
  std::unique_ptr<ReplacementFile> files[6];
  std::string failure;
  for (size_t i = 0; i < 6 && failure.empty(); ++i) {
    const std::string path = Utf8Path(FileSystemPath(destination) / kelda::kDataFiles[i]);
    files[i] = std::make_unique<ReplacementFile>();
    int code = 0;
    const std::string data = kelda::EncipherDataText(texts[i], key.key);
    if (!files[i]->Open(path, code)) {
      failure = "cannot write " + path + ": " + std::strerror(code);
    } else if (std::fwrite(data.data(), 1, data.size(), files[i]->stream()) != data.size()) {
      failure = "cannot write " + path + ": " + std::strerror(errno);
    }
  }
  for (size_t i = 0; i < 6 && failure.empty(); ++i) {
    int code = 0;
    if (!files[i]->Commit(code)) {
      failure = "cannot write " + Utf8Path(FileSystemPath(destination) / kelda::kDataFiles[i]) +
                ": " + std::strerror(code);
    }
  }
  if (!failure.empty()) {
    for (auto& file : files) {
      if (file) file->Discard();
    }
    if (created) fs::remove_all(FileSystemPath(destination), error);
    return Fail("build", failure);
  }

  // What was built is checked as the plug-in will load it.
  DataCheckOptions check;
  check.directory = destination;
  check.keyFile = keyFile;
  const DataCheckOutcome outcome = CheckDataFolder(check);
  std::printf("Enciphered 6 files from %s into %s with %s\n", source.c_str(), destination.c_str(),
              key.source.c_str());
  if (outcome.exitCode != 0) {
    for (const std::string& problem : outcome.diagnosis.problems) {
      std::fprintf(stderr, "kelda data build: PROBLEM: %s\n", problem.c_str());
    }
    std::fprintf(stderr,
                 "kelda data build: the built folder has %zu problem%s; fix the sources and "
                 "build again (`kelda data check %s` reports every file)\n",
                 outcome.diagnosis.problems.size(),
                 outcome.diagnosis.problems.size() == 1 ? "" : "s", destination.c_str());
    return kProblemsFound;
  }
  const size_t warnings = outcome.diagnosis.warnings.size();
  std::printf("Checked: CS_Prepare would succeed and every file was read to its end");
  if (warnings > 0) {
    std::printf("; %zu warning%s (`kelda data check %s` lists %s)", warnings,
                warnings == 1 ? "" : "s", destination.c_str(), warnings == 1 ? "it" : "them");
  }
  std::printf("\n");
  return 0;
}

}  // namespace kelda_tool
