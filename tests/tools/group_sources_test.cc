// The readers of `kelda group` with chunks far smaller than their defaults,
// so that every line, cell and spell boundary falls across chunks somewhere.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "group_input_file.h"
#include "group_spell_source.h"

namespace kelda_tool {
namespace {

constexpr std::size_t kChunkSizes[] = {1, 2, 3, 7, 64, 1 << 20};

std::string WriteTemporary(const std::string& name, const std::string& content) {
  std::string path = ::testing::TempDir() + name;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  EXPECT_NE(file, nullptr) << path;
  if (file != nullptr) {
    std::fwrite(content.data(), 1, content.size(), file);
    std::fclose(file);
  }
  return path;
}

struct LinesCase {
  const char* name;
  std::string input;
  std::vector<std::string> lines;
};

TEST(LineReader, SplitsLinesWhateverTheChunkSize) {
  const std::string longLine(300, 'x');
  const LinesCase cases[] = {
      {"two lines", "a\nb\n", {"a", "b"}},
      {"crlf and no final line feed", "a\r\nb", {"a", "b"}},
      {"empty input", "", {}},
      {"empty lines kept", "\n\n", {"", ""}},
      {"lone carriage return at the end", "x\r", {"x"}},
      {"carriage return inside a line", "a\rb\n", {"a\rb"}},
      {"line longer than every small chunk", longLine + "\nz", {longLine, "z"}},
  };
  for (const auto& row : cases) {
    for (std::size_t chunk : kChunkSizes) {
      SCOPED_TRACE(std::string(row.name) + ", chunk " + std::to_string(chunk));
      std::string path = WriteTemporary("lines.txt", row.input);
      InputFile input;
      std::string error;
      ASSERT_TRUE(input.Open(path, error)) << error;
      LineReader reader(input, chunk);
      std::vector<std::string> lines;
      std::string line;
      while (reader.Next(line)) lines.push_back(line);
      EXPECT_EQ(lines, row.lines);
      EXPECT_EQ(reader.lineNumber(), row.lines.size());
      EXPECT_EQ(input.bytesRead(), row.input.size());
    }
  }
}

TEST(InputFile, MissingFileGivesTheReason) {
  InputFile input;
  std::string error;
  EXPECT_FALSE(input.Open(::testing::TempDir() + "no-such-file.jsonl", error));
  EXPECT_EQ(error, "No such file or directory");
  EXPECT_FALSE(input.Open(::testing::TempDir(), error));
  EXPECT_EQ(error, "Is a directory");
}

TEST(JsonLinesSource, SkipsBlankLinesAndKeepsLineNumbers) {
  std::string path = WriteTemporary("spells.jsonl", "{\"a\":1}\n\n \t\r\n{\"b\":2}\r\nnot json");
  InputFile input;
  std::string error;
  ASSERT_TRUE(input.Open(path, error));
  auto source = MakeJsonLinesSource(input);
  std::vector<InputProblem> problems;
  SpellWork work;
  std::vector<std::pair<std::uint64_t, std::string>> got;
  while (source->Next(work, problems)) got.emplace_back(work.line, work.request);
  std::vector<std::pair<std::uint64_t, std::string>> expected = {
      {1, "{\"a\":1}"}, {4, "{\"b\":2}"}, {5, "not json"}};
  EXPECT_EQ(got, expected);
  EXPECT_TRUE(problems.empty());
}

struct Spell {
  std::uint64_t row;
  std::vector<CsvRow> rows;
  bool operator==(const Spell& other) const { return row == other.row && rows == other.rows; }
};

void PrintTo(const Spell& spell, std::ostream* out) {
  *out << "row " << spell.row << ":";
  for (const auto& row : spell.rows) {
    *out << " [";
    for (const auto& cell : row) *out << "<" << cell << ">";
    *out << "]";
  }
}

std::vector<Spell> ReadSpells(const std::string& content, std::size_t chunk,
                              std::vector<InputProblem>& problems) {
  std::string path = WriteTemporary("episodes.csv", content);
  InputFile input;
  std::string error;
  EXPECT_TRUE(input.Open(path, error));
  auto source = MakeCsvSource(input, chunk);
  std::vector<Spell> spells;
  SpellWork work;
  while (source->Next(work, problems)) spells.push_back(Spell{work.line, work.rows});
  return spells;
}

TEST(CsvSource, GroupsConsecutiveRowsBySpellIdWhateverTheChunkSize) {
  const std::string content =
      "\xEF\xBB\xBF"
      "SpellId,Id,Note\r\n"
      "S1,E1,\"comma, inside\"\r\n"
      "S1,E2,\"say \"\"hi\"\"\"\n"
      "\n"
      "S2,E3,\"line\nbreak\"\n"
      "S1,E4, spaced \n"
      "S3,E5";
  const std::vector<Spell> expected = {
      {2, {{"S1", "E1", "comma, inside"}, {"S1", "E2", "say \"hi\""}}},
      {4, {{"S2", "E3", "line\nbreak"}}},
      {5, {{"S1", "E4", " spaced "}}},
      {6, {{"S3", "E5"}}},
  };
  for (std::size_t chunk : kChunkSizes) {
    SCOPED_TRACE("chunk " + std::to_string(chunk));
    std::vector<InputProblem> problems;
    EXPECT_EQ(ReadSpells(content, chunk, problems), expected);
    EXPECT_TRUE(problems.empty());
  }
}

struct CsvProblemCase {
  const char* name;
  std::string content;
  std::size_t spells;
  std::vector<std::string> problems;
};

TEST(CsvSource, ReportsProblemsAndReadsOnWhereItCan) {
  const std::string name = ::testing::TempDir() + "episodes.csv";
  const CsvProblemCase cases[] = {
      {"row longer than the header",
       "SpellId,Id\nS1,E1,extra\nS2,E2\n",
       2,
       {name + ": row 2: 3 cells, the header has 2"}},
      {"no SpellId column",
       "Id,Age\nE1,45\n",
       0,
       {name + ": the header has no \"SpellId\" column; the file is skipped"}},
      {"unterminated quote",
       "SpellId,Id\nS1,E1\nS2,\"E2\n",
       1,
       {name + ": row 3: error parsing data while strict checking enabled; the rest of the file "
               "is skipped"}},
      {"quote inside an unquoted cell",
       "SpellId,Id\nS1,E\"1\nS2,E2\n",
       0,
       {name + ": row 2: error parsing data while strict checking enabled; the rest of the file "
               "is skipped"}},
  };
  for (const auto& row : cases) {
    for (std::size_t chunk : {std::size_t{1}, std::size_t{1} << 20}) {
      SCOPED_TRACE(std::string(row.name) + ", chunk " + std::to_string(chunk));
      std::vector<InputProblem> problems;
      EXPECT_EQ(ReadSpells(row.content, chunk, problems).size(), row.spells);
      std::vector<std::string> messages;
      for (const InputProblem& problem : problems) messages.push_back(problem.Message());
      EXPECT_EQ(messages, row.problems);
    }
  }
}

}  // namespace
}  // namespace kelda_tool
