// Whole files are read and written at once: data files are small, and these
// commands serve data authors, not the plug-in's load path.
#include "data_cipher_commands.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "data_key.h"
#include "platform.h"
#include "refdata/data_file_codec.h"
#include "refdata/reference_data.h"

namespace kelda_tool {
namespace {

bool ReadWholeFile(const std::string& path, std::string& bytes) {
  std::FILE* file = OpenFile(path, "rb");
  if (file == nullptr) return false;
  bytes.clear();
  char buffer[16384];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
  const bool ok = std::ferror(file) == 0;
  std::fclose(file);
  return ok;
}

bool WriteWholeFile(const std::string& path, const std::string& bytes) {
  // Standard output is in binary mode on Windows too (PrepareStandardStreams).
  std::FILE* file = path == "-" ? stdout : OpenFile(path, "wb");
  if (file == nullptr) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (file == stdout) {
    ok = std::fflush(file) == 0 && ok;
  } else {
    ok = std::fclose(file) == 0 && ok;
  }
  return ok;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "kelda data: %s\n", message.c_str());
  return 2;
}

bool Key(const std::string& keyFile, DataKey& key, int& exitCode) {
  std::string error;
  if (ResolveDataKey(keyFile, key, error)) return true;
  exitCode = Fail(error);
  return false;
}

int Transform(const std::string& input, const std::string& output, const std::string& keyFile,
              bool encipher) {
  DataKey key;
  int exitCode = 0;
  if (!Key(keyFile, key, exitCode)) return exitCode;
  std::string bytes;
  if (!ReadWholeFile(input, bytes)) return Fail("cannot read " + input);
  if (!encipher && bytes.size() % 8 != 0) {
    std::fprintf(stderr,
                 "kelda data: warning: %s is not a whole number of 8-byte blocks; "
                 "its last %u bytes are ignored\n",
                 input.c_str(), static_cast<unsigned>(bytes.size() % 8));
  }
  const std::string result =
      encipher ? kelda::EncipherDataText(bytes, key.key) : kelda::DecipherDataText(bytes, key.key);
  if (!WriteWholeFile(output, result)) return Fail("cannot write " + output);
  return 0;
}

}  // namespace

int RunDataEncrypt(const std::string& input, const std::string& output,
                   const std::string& keyFile) {
  return Transform(input, output, keyFile, true);
}

int RunDataDecrypt(const std::string& input, const std::string& output,
                   const std::string& keyFile) {
  return Transform(input, output, keyFile, false);
}

int RunDataBuild(const std::string& source, const std::string& destination,
                 const std::string& keyFile) {
  DataKey key;
  int exitCode = 0;
  if (!Key(keyFile, key, exitCode)) return exitCode;
  namespace fs = std::filesystem;
  std::error_code error;
  if (!fs::is_directory(FileSystemPath(source), error)) return Fail(source + " is not a folder");
  fs::create_directories(FileSystemPath(destination), error);
  if (!fs::is_directory(FileSystemPath(destination), error)) {
    return Fail("cannot create the folder " + destination);
  }

  // Read all six first, so that a missing source leaves no half-built folder.
  std::string texts[6];
  for (size_t i = 0; i < 6; ++i) {
    std::string name = kelda::kDataFiles[i];
    name.resize(name.size() - 4);  // "X.csv.enc" comes from "X.csv"
    const std::string path = Utf8Path(FileSystemPath(source) / name);
    if (!ReadWholeFile(path, texts[i])) return Fail("cannot read " + path);
  }
  for (size_t i = 0; i < 6; ++i) {
    const std::string path = Utf8Path(FileSystemPath(destination) / kelda::kDataFiles[i]);
    if (!WriteWholeFile(path, kelda::EncipherDataText(texts[i], key.key))) {
      return Fail("cannot write " + path);
    }
  }
  std::printf("Enciphered 6 files from %s into %s with %s\n", source.c_str(), destination.c_str(),
              key.source.c_str());
  return 0;
}

}  // namespace kelda_tool
