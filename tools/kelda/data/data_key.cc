#include "data_key.h"

#include <cstdio>
#include <cstdlib>

#include "platform.h"
#include "refdata/reference_data.h"

namespace kelda_tool {

bool ResolveDataKey(const std::string& keyFile, DataKey& result, std::string& error) {
  if (!keyFile.empty()) {
    std::FILE* file = OpenFile(keyFile, "rb");
    if (file == nullptr) {
      error = "cannot read the key file " + keyFile;
      return false;
    }
    std::string key;
    int c = 0;
    while ((c = std::fgetc(file)) != EOF && c != '\n') key.push_back(static_cast<char>(c));
    std::fclose(file);
    // A key file written on Windows ends its line with a carriage return.
    if (!key.empty() && key.back() == '\r') key.pop_back();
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

}  // namespace kelda_tool
