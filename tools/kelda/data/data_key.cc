/*
 * Finds the key that deciphers the data files and checks its length before it is used.
 * ResolveDataKey calls FindDataKey, which tries the key file, the environment and the default in
 * that order, and passes a key it found on to CheckKeyLength. A named key file that fails ends the
 * search with an error; it does not fall back to the next source.
 */
#include "data_key.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform.h"
#include "refdata/blowfish.h"
#include "refdata/reference_data.h"

namespace kelda_tool {

namespace {

// Refuses a key the cipher cannot use whole; warns for one past the
// cipher's design length.
bool CheckKeyLength(const DataKey& key, std::string& error) {
  const size_t length = key.key.size();
  // The limits themselves pass: 72 bytes is accepted and 73 refused, 56 bytes gives no warning and
  // 57 does.
  if (length > kelda::Blowfish::kMaxKeyBytes) {
    error = "the data key from " + key.source + " is " + std::to_string(length) +
            " bytes long; the cipher reads only the first 72, so a longer key would read the "
            "same data as its first 72 bytes, and the plug-in refuses it: use at most 72 bytes";
    return false;
  }
  if (length > kelda::Blowfish::kDesignKeyBytes) {
    std::fprintf(stderr,
                 "kelda data: warning: the data key from %s is %zu bytes long, beyond the "
                 "cipher's design length of 56 bytes (448 bits); bytes past the 56th add "
                 "less than their length suggests\n",
                 key.source.c_str(), length);
  }
  return true;
}

bool FindDataKey(const std::string& keyFile, DataKey& result, std::string& error) {
  if (!keyFile.empty()) {
    std::FILE* file = OpenFile(keyFile, "rb");
    if (file == nullptr) {
      error = "cannot read the key file " + keyFile;
      return false;
    }
    std::string key;
    // An int, so that EOF stays distinct from a key byte of 0xFF.
    int c = 0;
    while ((c = std::fgetc(file)) != EOF && c != '\n') key.push_back(static_cast<char>(c));
    std::fclose(file);
    // A key file written on Windows ends its line with a carriage return.
    if (!key.empty() && key.back() == '\r') key.pop_back();
    // Tested after the carriage return is gone, so a first line holding just a Windows line end is
    // refused too.
    if (key.empty()) {
      error = "the key file " + keyFile + " holds no key on its first line";
      return false;
    }
    result = DataKey{key, "the key file " + keyFile};
    return true;
  }
  const char* fromEnvironment = std::getenv("KELDA_DATA_KEY");
  if (fromEnvironment != nullptr && fromEnvironment[0] != '\0') {
    result = DataKey{fromEnvironment, "the environment variable KELDA_DATA_KEY"};
    return true;
  }
  result = DataKey{kelda::kDefaultDataKey, "the default data key"};
  return true;
}

}  // namespace

bool ResolveDataKey(const std::string& keyFile, DataKey& result, std::string& error) {
  // The order matters: the length check reads `result`, which is filled when the search succeeds.
  return FindDataKey(keyFile, result, error) && CheckKeyLength(result, error);
}

}  // namespace kelda_tool
