#ifndef KELDA_TOOLS_KELDA_HOST_GROUP_REJECTS_FILE_H_
#define KELDA_TOOLS_KELDA_HOST_GROUP_REJECTS_FILE_H_

#include <cstdio>
#include <string>

#include "group_input_problem.h"

namespace kelda_tool {

// The rejects file of `kelda group --rejects FILE`: one JSON object per
// input problem, one a line, in the order the problems were met:
//   {"input":"spells.jsonl","line":5,"reason":"not a grouping request","raw":"{\"Gro..."}
// "line" for a line of JSON lines, "row" for a row of a CSV (header = row 1),
// neither for the input as a whole; "raw" is the text as read, cut to 1 KB
// ("rawCut": true then), bytes that are not UTF-8 replaced by U+FFFD.
// Writes to a stream it does not own; used by one thread at a time.
class RejectsFile {
 public:
  explicit RejectsFile(std::FILE* out) : out_(out) {}

  // False when the write failed.
  bool Write(const InputProblem& problem);

  // One problem as its line, without the line feed.
  static std::string Line(const InputProblem& problem);

 private:
  std::FILE* out_;
};

// `text` with every byte that is not part of a well-formed UTF-8 sequence
// replaced by U+FFFD, so that it can go into a JSON string.
std::string ValidUtf8(const std::string& text);

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_HOST_GROUP_REJECTS_FILE_H_
