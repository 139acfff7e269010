/*
 * Reads an enciphered data file straight from disk, apart from the loader, and deciphers it in
 * memory. One path takes just the first 64 bytes to judge whether they are text, the other the
 * whole file to count its lines and pick one out. When reading fails, both return their result
 * with its defaults.
 */
#include "data_file_probe.h"

#include <algorithm>
#include <cstdio>

#include "data_text.h"
#include "platform.h"
#include "refdata/data_file_codec.h"

namespace kelda_tool {
namespace {

// Reads up to `limit` bytes of `path` (all of it for 0); false when it
// cannot be read.
bool ReadStart(const std::string& path, std::size_t limit, std::string& bytes) {
  std::FILE* file = OpenFile(path, "rb");
  if (file == nullptr) return false;
  bytes.clear();
  char buffer[1 << 14];
  std::size_t got = 0;
  while ((limit == 0 || bytes.size() < limit) &&
         (got = std::fread(
              buffer, 1, limit == 0 ? sizeof buffer : std::min(sizeof buffer, limit - bytes.size()),
              file)) > 0) {
    bytes.append(buffer, got);
  }
  // fread gives 0 both at the end and on an error; only ferror tells them apart.
  const bool ok = std::ferror(file) == 0;
  std::fclose(file);
  return ok;
}

}  // namespace

DataFileStart ProbeDataFileStart(const std::string& path, const std::string& key) {
  DataFileStart start;
  std::string bytes;
  if (!ReadStart(path, 64, bytes) || bytes.size() < 8) return start;
  const std::string text = kelda::DecipherDataText(bytes, key);
  start.read = true;
  start.text = LooksLikeText(text);
  start.byteOrderMark = StartsWithByteOrderMark(text);
  return start;
}

DataFileLine ReadDataFileLine(const std::string& path, const std::string& key, uint32_t line) {
  DataFileLine result;
  std::string bytes;
  if (!ReadStart(path, 0, bytes)) return result;
  const std::string text = kelda::DecipherDataText(bytes, key);
  std::size_t begin = 0;
  uint32_t number = 0;
  // Goes on after the match, because lineCount needs the whole text. "a\nb" and "a\nb\n" both
  // count 2 lines: after a final line feed `begin` equals the size and the loop ends.
  while (begin < text.size()) {
    std::size_t end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    ++number;
    if (number == line) {
      result.found = true;
      result.text = text.substr(begin, end - begin);
    }
    begin = end + 1;
  }
  result.lineCount = number;
  return result;
}

}  // namespace kelda_tool
