#ifndef KELDA_TOOLS_KELDA_HOST_DATA_FOLDER_DIAGNOSIS_H_
#define KELDA_TOOLS_KELDA_HOST_DATA_FOLDER_DIAGNOSIS_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelda_tool {

// Why a data folder does or does not prepare, file by file: what
// `kelda data check` finds, in a form a program can act on. The host half
// of the tool sees the reference data only through the plug-in's API, so it
// gets this from the data half through a DataFolderDiagnoser.

struct DataFileDiagnosis {
  std::string name;  // "Lists.csv.enc"
  uint32_t rowsLoaded = 0;
  // The line where reading stopped; empty when the file was read to its end.
  // 0 when the file was not opened, or not read because an earlier file
  // ended the load.
  std::optional<uint32_t> stoppedAtLine;
  // When reading stopped early: the lines of the file, and the row where it
  // stopped in printable form (bytes other than printable ASCII as \xNN).
  std::optional<uint32_t> lineCount;
  std::string stopRow;
  std::vector<std::string> problems;  // one line each
  std::vector<std::string> warnings;  // what does not stop preparation or lose rows
};

struct DataFolderDiagnosis {
  bool ok = false;        // prepares, and every file was read to its end with nothing missing
  bool prepares = false;  // CS_Prepare would succeed
  // One line each, most important first; the files' problems are among them,
  // each led by its file name.
  std::vector<std::string> problems;
  std::vector<std::string> warnings;     // likewise
  std::vector<DataFileDiagnosis> files;  // in load order
  // The start of most files does not decipher into text: the key is wrong
  // (the first problem then says so).
  bool keyLooksWrong = false;
  std::string keySource;  // where the key came from, for messages; never the key
  // Of the validation lists the modes check fields against, those absent.
  std::vector<std::string> missingValidationLists;
};

// Loads `directory` as CS_Prepare does and says what it found. `keyFile`
// names a file whose first line is the data key; empty means the key the
// plug-in itself uses: KELDA_DATA_KEY when set and not empty, else the
// default key.
using DataFolderDiagnoser =
    std::function<DataFolderDiagnosis(const std::string& directory, const std::string& keyFile)>;

// The data key as `kelda data` resolves it: the first line of `keyFile`
// when one is named, else KELDA_DATA_KEY, else the default key. Fills `key`
// and `source` (where it came from, for messages), or returns false with
// `error` set. The key itself is never shown.
using DataKeyResolver = std::function<bool(const std::string& keyFile, std::string& key,
                                           std::string& source, std::string& error)>;

// What the data half lends the host half. Either may be empty: without a
// diagnoser the data folder is not checked, without a resolver --key-file
// cannot be used.
struct DataFolderServices {
  DataFolderDiagnoser diagnose;
  DataKeyResolver resolveKey;
};

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_HOST_DATA_FOLDER_DIAGNOSIS_H_
