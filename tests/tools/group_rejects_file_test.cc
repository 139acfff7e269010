/*
 * Compares whole expected texts with what RejectsFile::Line writes for an InputProblem and what
 * ValidUtf8 makes of raw bytes, so the order and escaping of JSON members are fixed along with
 * their values.
 */
#include "group_rejects_file.h"

#include <string>

#include <gtest/gtest.h>

namespace kelda_tool {
namespace {

TEST(RejectsFile, OneJsonObjectALineWithThePartsOfTheProblem) {
  struct Case {
    const char* name;
    InputProblem problem;
    std::string line;
  };
  // The factory used decides the position member: AtLine gives "line", AtRow gives "row", ForInput
  // gives neither. Of 5000 raw bytes 1024 remain, and rawCut is added to say so.
  const Case cases[] = {
      {"a JSON line", InputProblem::AtLine("a.jsonl", 5, "not a grouping request", "{\"Spell\":1}"),
       R"({"input":"a.jsonl","line":5,"reason":"not a grouping request","raw":"{\"Spell\":1}"})"},
      {"a CSV row keeps its line break escaped",
       InputProblem::AtRow("e.csv", 3, "3 cells, the header has 2", "S1,\"x\ny\",z"),
       R"({"input":"e.csv","row":3,"reason":"3 cells, the header has 2","raw":"S1,\"x\ny\",z"})"},
      {"the input as a whole", InputProblem::ForInput("<stdin>", "read error"),
       R"({"input":"<stdin>","reason":"read error","raw":""})"},
      {"raw text cut to 1 KB", InputProblem::AtLine("a.jsonl", 1, "r", std::string(5000, 'x')),
       R"({"input":"a.jsonl","line":1,"reason":"r","raw":")" + std::string(1024, 'x') +
           R"(","rawCut":true})"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(RejectsFile::Line(row.problem), row.line);
  }
}

TEST(ValidUtf8, ReplacesOnlyBytesOutsideWellFormedSequences) {
  struct Case {
    // A std::string built with a length keeps the NUL of the last row: 10 bytes, where a plain
    // literal would end after 4.
    std::string in;
    std::string out;
  };
  // U+FFFD, put in once per bad byte and not per sequence: \xED\xA0\x80 gives three, the cut
  // \xE2\x82 gives two.
  const std::string bad = "\xEF\xBF\xBD";
  const Case cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"latin-1 caf\xE9", "latin-1 caf" + bad},
      {"overlong \xC0\xAF", "overlong " + bad + bad},
      {"surrogate \xED\xA0\x80", "surrogate " + bad + bad + bad},
      {"cut at the end \xE2\x82", "cut at the end " + bad + bad},
      {"past U+10FFFF \xF4\x90\x80\x80", "past U+10FFFF " + bad + bad + bad + bad},
      {std::string("nul \0 kept", 10), std::string("nul \0 kept", 10)},
  };
  for (const Case& row : cases) EXPECT_EQ(ValidUtf8(row.in), row.out) << row.in;
}

}  // namespace
}  // namespace kelda_tool
