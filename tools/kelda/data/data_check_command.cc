/*
 * Runs CheckDataFolder and passes its outcome on in two ways: printed as a report or JSON together
 * with an exit code, or returned as the bare diagnosis to a caller in the program. The JSON is
 * written field by field through one RapidJSON writer, so the order of the calls is the order of
 * the output. The data key is handed out separately, unpacked from a DataKey into plain strings.
 */
#include "data_check_command.h"

#include <cstdio>
#include <string>
#include <vector>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "data_key.h"

namespace kelda_tool {
namespace {

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// Needs an open object in `writer`, as it writes a key and its value. An empty vector gives an
// empty array, so the key is present either way.
void WriteLines(JsonWriter& writer, const char* key, const std::vector<std::string>& lines) {
  writer.Key(key);
  writer.StartArray();
  for (const std::string& line : lines) writer.String(line);
  writer.EndArray();
}

}  // namespace

std::string DiagnosisJson(const DataFolderDiagnosis& diagnosis) {
  rapidjson::StringBuffer buffer;
  JsonWriter writer(buffer);
  writer.StartObject();
  writer.Key("ok");
  writer.Bool(diagnosis.ok);
  writer.Key("prepares");
  writer.Bool(diagnosis.prepares);
  WriteLines(writer, "problems", diagnosis.problems);
  WriteLines(writer, "warnings", diagnosis.warnings);
  writer.Key("keyLooksWrong");
  writer.Bool(diagnosis.keyLooksWrong);
  writer.Key("keySource");
  writer.String(diagnosis.keySource);
  WriteLines(writer, "missingValidationLists", diagnosis.missingValidationLists);
  writer.Key("files");
  writer.StartArray();
  for (const DataFileDiagnosis& file : diagnosis.files) {
    writer.StartObject();
    writer.Key("name");
    writer.String(file.name);
    writer.Key("rowsLoaded");
    writer.Uint(file.rowsLoaded);
    writer.Key("stoppedAtLine");
    // Tests whether a number is held, not its value: a stored 0 is written as 0, and null means no
    // stop line at all.
    if (file.stoppedAtLine) {
      writer.Uint(*file.stoppedAtLine);
    } else {
      writer.Null();
    }
    writer.Key("lineCount");
    if (file.lineCount) {
      writer.Uint(*file.lineCount);
    } else {
      writer.Null();
    }
    writer.Key("stopRow");
    // `lineCount` decides for `stopRow` as well, so an empty stop row ("") stays distinct from no
    // stop row (null).
    if (file.lineCount) {
      writer.String(file.stopRow);
    } else {
      writer.Null();
    }
    WriteLines(writer, "problems", file.problems);
    WriteLines(writer, "warnings", file.warnings);
    writer.EndObject();
  }
  writer.EndArray();
  writer.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize());
}

int RunDataCheck(const DataCheckOptions& options) {
  const DataCheckOutcome outcome = CheckDataFolder(options);
  // A usage error does not end the run: the JSON object or report is still printed, and the exit
  // code comes from the outcome.
  if (!outcome.usageError.empty()) {
    std::fprintf(stderr, "kelda data check: %s\n", outcome.usageError.c_str());
  }
  if (options.json) {
    std::printf("%s\n", DiagnosisJson(outcome.diagnosis).c_str());
  } else {
    std::fputs(outcome.report.c_str(), stdout);
  }
  // Buffered output may fail only when flushed, for example on a full disk. Flushing here lets
  // that failure replace the check's own exit code.
  if (std::fflush(stdout) != 0) {
    std::fprintf(stderr, "kelda data check: writing standard output failed\n");
    return 2;
  }
  return outcome.exitCode;
}

bool ResolveDataKeyForHost(const std::string& keyFile, std::string& key, std::string& source,
                           std::string& error) {
  DataKey resolved;
  // On failure `key` and `source` keep the values the caller gave them.
  if (!ResolveDataKey(keyFile, resolved, error)) return false;
  key = resolved.key;
  source = resolved.source;
  return true;
}

DataFolderDiagnosis DiagnoseDataFolder(const std::string& directory, const std::string& keyFile) {
  DataCheckOptions options;
  options.directory = directory;
  options.keyFile = keyFile;
  options.crossChecks = false;
  return CheckDataFolder(options).diagnosis;
}

}  // namespace kelda_tool
