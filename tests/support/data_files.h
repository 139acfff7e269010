#ifndef KELDA_TESTS_SUPPORT_DATA_FILES_H_
#define KELDA_TESTS_SUPPORT_DATA_FILES_H_

#include <string>

#include "refdata/data_file_codec.h"

namespace kelda_test {

// Enciphers `text` as a reference file holds it (Blowfish ECB, each half of
// a block a little-endian word), after padding it to whole 8-byte blocks
// with `filler`: the data tool's filler by default, any other byte to build
// the files the tool never writes. A key the cipher refuses (empty, or
// longer than it reads) gives an empty result.
std::string Encipher(const std::string& text, const std::string& key,
                     char filler = kelda::kBlockFiller);

// Writes `text` enciphered with `key` to `path`; false when it cannot.
bool WriteEncipheredFile(const std::string& path, const std::string& text, const std::string& key);

}  // namespace kelda_test

#endif  // KELDA_TESTS_SUPPORT_DATA_FILES_H_
