#ifndef KELDA_TOOLS_KELDA_DATA_DATA_KEY_H_
#define KELDA_TOOLS_KELDA_DATA_DATA_KEY_H_

#include <string>

namespace kelda_tool {

// The data-file key for `kelda data`, never taken from the command line in
// plain text: the first line of `keyFile` when one is named, else the
// environment variable KELDA_DATA_KEY when set and non-empty, else the
// default key. The key itself is never printed; `source` says where it came
// from, for messages.
struct DataKey {
  std::string key;
  std::string source;
};

// False, with `error` set, when the key file cannot be read or is empty, or
// when the key is longer than the cipher reads (72 bytes). A key past the
// cipher's design length (56 bytes) is used with a warning on stderr.
bool ResolveDataKey(const std::string& keyFile, DataKey& result, std::string& error);

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_DATA_DATA_KEY_H_
