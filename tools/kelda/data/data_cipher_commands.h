#ifndef KELDA_TOOLS_KELDA_DATA_DATA_CIPHER_COMMANDS_H_
#define KELDA_TOOLS_KELDA_DATA_DATA_CIPHER_COMMANDS_H_

#include <string>

namespace kelda_tool {

// `kelda data encrypt|decrypt|build`. Each returns the exit code: 0 done,
// 2 usage or file errors. Messages go to stderr; the key never appears.

int RunDataEncrypt(const std::string& input, const std::string& output, const std::string& keyFile);

// `output` "-" writes the CSV text to stdout.
int RunDataDecrypt(const std::string& input, const std::string& output, const std::string& keyFile);

// Enciphers the six CSV sources of `source` (ValidationLists.csv, ...) into
// `destination` (ValidationLists.csv.enc, ...), creating it when needed.
int RunDataBuild(const std::string& source, const std::string& destination,
                 const std::string& keyFile);

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_DATA_DATA_CIPHER_COMMANDS_H_
