/*
 * Settles the data key, prepares the plug-in with a data folder and turns what went wrong into
 * messages on standard error. The key comes first, since the plug-in reads it from the
 * environment; then the plug-in prepares on the calling thread while a diagnosis and a fingerprint
 * of the same folder run beside it. Once all three are done, a failed preparation is explained
 * from the folder itself or from the diagnosis, and a successful one is still refused or warned
 * about when the diagnosis finds the data incomplete.
 */
#include "group_data_folder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include "data_file_names.h"
#include "group_plugin_host.h"
#include "platform.h"

namespace kelda_tool {
namespace {

// Lines naming what cannot be opened; empty when all six files open.
std::string UnopenedFiles(const std::string& directory) {
  // The folder is judged before its files, so a missing folder gives one line instead of one for
  // each file in it.
  const PathStatus folder = StatPath(directory);
  if (folder.kind == PathKind::kMissing) {
    return "  " + directory + ": " + std::strerror(folder.error) + "\n";
  }
  if (folder.kind != PathKind::kDirectory) {
    return "  " + directory + ": " + std::strerror(ENOTDIR) + "\n";
  }
  if (PluginPath(directory).empty()) {
    return "  " + directory +
           ": the plug-in cannot be given this name in the system's code page;"
           " use a folder whose path has only characters of that code page\n";
  }
  std::string prefix = WithTrailingSeparator(directory);
  std::string problems;
  // A file that does not open does not end the loop: the report names all that fail, each with its
  // own reason. The files are only opened and closed, not read.
  for (const char* name : kDataFileNames) {
    std::string path = prefix + name;
    std::FILE* file = OpenFile(path, "rb");
    if (file == nullptr) {
      problems += "  cannot open " + path + ": " + std::strerror(errno) + "\n";
      continue;
    }
    std::fclose(file);
  }
  return problems;
}

std::string CheckHint(const std::string& directory) {
  return "see `kelda data check " + directory + "`";
}

// Why the plug-in did not prepare.
void ReportNotPrepared(const char* command, const std::string& directory,
                       const DataFolderDiagnosis* diagnosis) {
  // The causes are tried from the plainest to the least certain, and the first that applies ends
  // the report. Files that do not open come first because that explains the failure without any
  // diagnosis.
  const std::string unopened = UnopenedFiles(directory);
  if (!unopened.empty()) {
    std::fprintf(stderr, "%s: data folder %s does not prepare:\n%s", command, directory.c_str(),
                 unopened.c_str());
    return;
  }
  // Null means that there is no diagnosis to go by, either because no diagnoser was given or
  // because it did not finish.
  if (diagnosis == nullptr) {
    std::fprintf(stderr, "%s: data folder %s does not prepare; %s\n", command, directory.c_str(),
                 CheckHint(directory).c_str());
    return;
  }
  // With a key that looks wrong, the single question about the key stands in for the list of
  // problems.
  if (diagnosis->keyLooksWrong) {
    std::fprintf(stderr,
                 "%s: the data files in %s do not decipher with the key from %s; is the data "
                 "key right? (%s)\n",
                 command, directory.c_str(), diagnosis->keySource.c_str(),
                 CheckHint(directory).c_str());
    return;
  }
  std::fprintf(stderr, "%s: data folder %s does not prepare; `kelda data check` reports:\n",
               command, directory.c_str());
  for (const std::string& problem : diagnosis->problems) {
    std::fprintf(stderr, "  %s\n", problem.c_str());
  }
  if (diagnosis->problems.empty()) {
    std::fprintf(stderr, "  no problem in the data files; the plug-in still did not prepare\n");
  }
}

// What of a prepared folder makes results differ from the release's, in
// one line; empty when nothing does. Files the check could not read at all
// (the plug-in could) are left to `unchecked`.
std::string Incompleteness(const std::string& directory, const DataFolderDiagnosis& diagnosis,
                           std::string& unchecked) {
  std::string found;
  // Joins the findings with "; ", so two of them read "first; second" and one stands alone.
  auto add = [&found](const std::string& text) { found += (found.empty() ? "" : "; ") + text; };
  if (diagnosis.keyLooksWrong) {
    add("the data files do not decipher with the key from " + diagnosis.keySource);
  }
  for (const DataFileDiagnosis& file : diagnosis.files) {
    if (!file.stoppedAtLine) continue;
    if (*file.stoppedAtLine == 0) {
      unchecked += (unchecked.empty() ? "" : ", ") + file.name;
      continue;
    }
    std::string stop = file.name + " stopped at line " + std::to_string(*file.stoppedAtLine);
    if (file.lineCount) stop += " of " + std::to_string(*file.lineCount);
    add(stop);
  }
  const auto& missing = diagnosis.missingValidationLists;
  if (!missing.empty()) {
    std::string names;
    for (const std::string& name : missing) names += (names.empty() ? "" : ", ") + name;
    add(std::string(missing.size() == 1 ? "validation list " : "validation lists ") + names +
        (missing.size() == 1 ? " is" : " are") + " missing");
  }
  // Returned before the closing words are added, because the caller takes an empty text to mean
  // that nothing was found. `unchecked` may still have been filled.
  if (found.empty()) return found;
  return found + "; results would differ; " + CheckHint(directory);
}

}  // namespace

void ReportDataFolderProblem(const char* command, const std::string& directory,
                             const DataFolderDiagnoser& diagnose) {
  if (!diagnose) {
    ReportNotPrepared(command, directory, nullptr);
    return;
  }
  const DataFolderDiagnosis diagnosis = diagnose(directory, std::string());
  ReportNotPrepared(command, directory, &diagnosis);
}

bool PrepareDataFolder(const char* command, const DataFolderRequest& request,
                       const DataFolderServices& services, DataFolderState& state) {
  if (!request.keyFile.empty()) {
    if (!services.resolveKey) {
      std::fprintf(stderr, "%s: --key-file is not available in this build\n", command);
      return false;
    }
    std::string key;
    std::string error;
    if (!services.resolveKey(request.keyFile, key, state.keySource, error)) {
      std::fprintf(stderr, "%s: %s\n", command, error.c_str());
      return false;
    }
    // The plug-in takes its key from the environment only.
    if (!SetEnvironment("KELDA_DATA_KEY", key)) {
      std::fprintf(stderr, "%s: cannot hand the data key to the plug-in\n", command);
      return false;
    }
  } else if (services.resolveKey) {
    std::string key;
    std::string error;
    // Without a key file the resolver still runs, for the name of the key's source and to stop
    // early on an error. The key itself is not used here.
    if (!services.resolveKey(std::string(), key, state.keySource, error)) {
      std::fprintf(stderr, "%s: %s\n", command, error.c_str());
      return false;
    }
  }

  // The check reads the folder as the plug-in does, on its own copy of the
  // tables, so both run at once.
  // An exception must not leave a thread; a check that could not finish
  // finds nothing, and the run goes on as without it.
  DataFolderDiagnosis diagnosis;
  // Also becomes true when there is no diagnoser, so it tells of a finished check only together
  // with services.diagnose. It is written on the check thread and read only after the join.
  bool checked = false;
  std::thread check([&] {
    try {
      if (services.diagnose) diagnosis = services.diagnose(request.directory, request.keyFile);
      checked = true;
    } catch (...) {
    }
  });
  std::thread fingerprint([&] {
    try {
      state.fingerprint = FingerprintRelease(request.directory);
    } catch (...) {
    }
  });
  const bool prepared = PreparePlugin(request.directory);
  // Both threads are joined before any return: they write to locals and to `state` by reference,
  // and destroying a thread that is still joinable ends the program.
  check.join();
  fingerprint.join();

  if (!prepared) {
    ReportNotPrepared(command, request.directory,
                      services.diagnose && checked ? &diagnosis : nullptr);
    return false;
  }
  // Without a diagnoser there is nothing to hold against the folder, so a prepared plug-in is
  // enough.
  if (!services.diagnose) return true;
  if (!checked) {
    std::fprintf(stderr,
                 "%s: warning: the data check could not finish; the folder is not checked\n",
                 command);
    return true;
  }
  std::string unchecked;
  const std::string incomplete = Incompleteness(request.directory, diagnosis, unchecked);
  // Files that could not be checked only give a warning; the findings about the other files still
  // decide below.
  if (!unchecked.empty()) {
    std::fprintf(stderr,
                 "%s: warning: the data check could not read %s, which the plug-in loaded; "
                 "the folder is not checked\n",
                 command, unchecked.c_str());
  }
  if (incomplete.empty()) return true;
  if (!request.allowIncomplete) {
    std::fprintf(stderr, "%s: %s\n", command, incomplete.c_str());
    return false;
  }
  std::fprintf(stderr, "%s: warning: %s (--allow-incomplete-data)\n", command, incomplete.c_str());
  // Kept without the command name and the option, and only for incomplete data: the warnings about
  // an unfinished check or unread files go to standard error alone.
  state.warnings.push_back(incomplete);
  return true;
}

}  // namespace kelda_tool
