#ifndef KELDA_TOOLS_KELDA_DATA_DATA_FILE_PROBE_H_
#define KELDA_TOOLS_KELDA_DATA_DATA_FILE_PROBE_H_

#include <cstdint>
#include <string>

namespace kelda_tool {

// Looks into one enciphered data file beyond what loading it tells: how its
// start deciphers, and the text of one of its lines.

struct DataFileStart {
  bool read = false;           // the file had at least one whole block
  bool text = false;           // its first 64 bytes decipher into text
  bool byteOrderMark = false;  // ... beginning with a UTF-8 byte-order mark
};

// Deciphers the first 64 bytes of `path` with `key`.
DataFileStart ProbeDataFileStart(const std::string& path, const std::string& key);

struct DataFileLine {
  bool found = false;
  std::string text;        // the line without its line feed, as deciphered
  uint32_t lineCount = 0;  // lines in the file, a last one without line feed included
};

// Deciphers `path` whole and finds its line `line` (1-based).
DataFileLine ReadDataFileLine(const std::string& path, const std::string& key, uint32_t line);

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_DATA_DATA_FILE_PROBE_H_
