// The readers of `kelda group` with chunks far smaller than their defaults,
// so that every line, cell and spell boundary falls across chunks somewhere.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "group_input_file.h"
#include "group_input_plan.h"
#include "group_row_sorter.h"
#include "group_run_inputs.h"
#include "group_spell_order.h"
#include "group_spell_order_check.h"
#include "group_spell_source.h"

namespace kelda_tool {
namespace {

// A chunk of 1 puts a boundary after every byte, 64 is still shorter than the 300-byte line below,
// and 1 << 20 holds each of these inputs whole.
constexpr std::size_t kChunkSizes[] = {1, 2, 3, 7, 64, 1 << 20};

// Returns the path of a file holding exactly these bytes; binary mode keeps \r\n as given. A file
// of the same name is replaced.
std::string WriteTemporary(const std::string& name, const std::string& content) {
  std::string path = ::testing::TempDir() + name;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  // EXPECT and not ASSERT, because ASSERT may only be used in functions that return void; hence
  // the null check that follows.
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
  // A carriage return is dropped before a line feed or at the end of the input and kept inside a
  // line. A final line feed opens no further line: "\n\n" is two empty lines, empty input is none.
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
      // The number is that of the line last returned, so after the end it equals the count of
      // lines, and is 0 for empty input.
      EXPECT_EQ(reader.lineNumber(), row.lines.size());
      // Raw bytes are counted, line ends included: "a\r\nb" is 4 bytes though its two lines hold 2
      // characters.
      EXPECT_EQ(input.bytesRead(), row.input.size());
    }
  }
}

TEST(InputFile, MissingFileGivesTheReason) {
  InputFile input;
  std::string error;
  EXPECT_FALSE(input.Open(::testing::TempDir() + "no-such-file.jsonl", error));
  EXPECT_EQ(error, "No such file or directory");
  // On Linux a directory can be opened for reading and fails only when read, so Open has to find
  // this out itself. The same error string is used again and must hold the new reason alone.
  EXPECT_FALSE(input.Open(::testing::TempDir(), error));
  EXPECT_EQ(error, "Is a directory");
}

// The schema that plans are made from, read whole from the path in the KELDA_GOLDEN_SCHEMA macro.
std::string SchemaText() {
  std::ifstream file(KELDA_GOLDEN_SCHEMA);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Message() puts the input and the position before the reason, as in "input0.csv: row 2: ...", so
// comparing these texts checks all three.
std::vector<std::string> Messages(const std::vector<InputProblem>& problems) {
  std::vector<std::string> messages;
  for (const InputProblem& problem : problems) messages.push_back(problem.Message());
  return messages;
}

// A run over files of these contents, named input0.csv, input1.csv, ...
struct TestRun {
  // Declared before inputs because members are initialised in this order and inputs is built from
  // paths.
  std::vector<std::string> paths;
  RunInputs inputs;
  InputPlan plan;
  std::vector<InputProblem> planProblems;

  TestRun(const std::vector<std::string>& contents, const std::string& mode,
          const GroupInputOptions& options = GroupInputOptions(), const char* extension = ".csv")
      : paths(Write(contents, extension)), inputs(paths) {
    // The plan can succeed and still leave entries in planProblems, such as a file to be skipped,
    // so those are left for each test to look at.
    EXPECT_TRUE(MakeInputPlan(inputs, mode, extension == std::string(".csv") ? "csv" : "jsonl",
                              options, SchemaText(), plan, planProblems, nullptr));
  }

  // Names depend on index and extension alone, so a later TestRun with the same extension writes
  // over these files. Finish reading one run before making the next.
  static std::vector<std::string> Write(const std::vector<std::string>& contents,
                                        const char* extension) {
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < contents.size(); ++i) {
      paths.push_back(WriteTemporary("input" + std::to_string(i) + extension, contents[i]));
    }
    return paths;
  }
};

// A spell as text: "input0.csv row 2: [S1 E1] [S1 E2]".
std::string Dump(const SpellWork& work, const RunInputs& inputs) {
  // The temporary folder is cut off the front so that expected texts can be fixed. The input and
  // row are those of the spell's first row, even when later rows come from the next input.
  std::string text = inputs.name(work.input).substr(::testing::TempDir().size()) + " row " +
                     std::to_string(work.line) + ":";
  for (const CsvEpisodeRow& row : work.csvRows) {
    text += " [";
    for (std::size_t i = 0; i < row.cells.size(); ++i) text += (i > 0 ? " " : "") + row.cells[i];
    text += "]";
  }
  return text;
}

// All that one reading of a CSV run gives, with spells as text and the temporary folder taken out
// of the problems.
struct ReadOut {
  std::vector<std::string> spells;
  std::vector<std::string> problems;
  InputNotes notes;
};

// Reads a run to its end. The source opens run.inputs as it goes, so a second reading of the same
// run needs new RunInputs.
ReadOut ReadCsv(TestRun& run, std::size_t chunk) {
  ReadOut out;
  auto source = MakeCsvSource(run.inputs, run.plan, chunk);
  SpellWork work;
  std::vector<InputProblem> problems;
  for (;;) {
    // Problems and notes gather over the whole run. Only End stops the loop; a status that is
    // neither End nor Spell adds no spell and reading goes on.
    SourceStatus status = source->Next(work, problems, out.notes);
    if (status == SourceStatus::End) break;
    if (status == SourceStatus::Spell) out.spells.push_back(Dump(work, run.inputs));
  }
  const std::string folder = ::testing::TempDir();
  for (std::string message : Messages(problems)) {
    // A message may name two files, as when a SpellId comes back, so the folder is erased as often
    // as it occurs.
    std::size_t at;
    while ((at = message.find(folder)) != std::string::npos) message.erase(at, folder.size());
    out.problems.push_back(message);
  }
  return out;
}

TEST(JsonLinesSource, SkipsBlankLinesAndKeepsLineNumbers) {
  GroupInputOptions options;
  // The two short objects have 7 bytes and pass; {"long":"line"} has 15 and is reported instead of
  // returned.
  options.maxLineBytes = 12;
  TestRun run({"{\"a\":1}\n\n \t\r\n{\"b\":2}\r\nnot json\n{\"long\":\"line\"}\n"}, "", options,
              ".jsonl");
  auto source = MakeJsonLinesSource(run.inputs, run.plan);
  std::vector<InputProblem> problems;
  InputNotes notes;
  SpellWork work;
  std::vector<std::pair<std::uint64_t, std::string>> got;
  while (source->Next(work, problems, notes) == SourceStatus::Spell) {
    got.emplace_back(work.line, work.request);
  }
  std::vector<std::pair<std::uint64_t, std::string>> expected = {
      {1, "{\"a\":1}"}, {4, "{\"b\":2}"}, {5, "not json"}};
  EXPECT_EQ(got, expected);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].reason,
            "a line of 15 bytes, longer than 12 bytes (--max-line-bytes); skipped");
  EXPECT_EQ(problems[0].position, 6u);
}

TEST(JsonLinesSource, LeavesAnInputThatIsNotJsonLinesAfterAHundredLines) {
  std::string csv = "SpellId,Id\n";
  // 150 rows and the header put the file well past the 100 lines after which the source gives up.
  for (int i = 0; i < 150; ++i) csv += "S" + std::to_string(i) + ",E\n";
  TestRun run({csv, "{\"Group\":\"APC\"}\n"}, "", GroupInputOptions(), ".jsonl");
  auto source = MakeJsonLinesSource(run.inputs, run.plan);
  std::vector<InputProblem> problems;
  InputNotes notes;
  SpellWork work;
  std::vector<std::size_t> inputs;
  while (source->Next(work, problems, notes) == SourceStatus::Spell) inputs.push_back(work.input);
  // The first 100 lines of the CSV are still handed on, then the one line of the second input,
  // which shows that only the rest of the first is skipped.
  EXPECT_EQ(inputs.size(), 101u);
  EXPECT_EQ(inputs.back(), 1u);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].reason,
            "none of the first 100 lines is a JSON object: this does not look like JSON lines; "
            "is it CSV? (--format csv); the rest of the input is skipped");
}

// The input mixes a byte order mark, both line ends, quoted commas, doubled quotes, a line break
// in a cell and a blank line. Each file is read by its own header, so the second may have fewer
// columns.
TEST(CsvSource, GroupsConsecutiveRowsBySpellIdWhateverTheChunkSize) {
  TestRun run({"\xEF\xBB\xBF"
               "SpellId,Id,Note\r\n"
               "S1,E1,\"comma, inside\"\r\n"
               "S1,E2,\"say \"\"hi\"\"\"\n"
               "\n"
               "S2,E3,\"line\nbreak\"\n"
               "S1,E4, spaced \n"
               "S3,E5",
               // A spell goes on into the next input.
               "SpellId,Id\nS3,E6\nS4,E7\n"},
              "APC");
  // Rows are records, not lines: the blank line has no number, and the cell with a line break
  // still makes one row, so the second S1 is row 5. That S1 becomes a spell of its own without a
  // problem, because the order is not checked here.
  const std::vector<std::string> expected = {
      "input0.csv row 2: [S1 E1 comma, inside] [S1 E2 say \"hi\"]",
      "input0.csv row 4: [S2 E3 line\nbreak]", "input0.csv row 5: [S1 E4  spaced ]",
      "input0.csv row 6: [S3 E5] [S3 E6]", "input1.csv row 3: [S4 E7]"};
  for (std::size_t chunk : kChunkSizes) {
    SCOPED_TRACE("chunk " + std::to_string(chunk));
    ReadOut out = ReadCsv(run, chunk);
    EXPECT_EQ(out.spells, expected);
    EXPECT_TRUE(out.problems.empty());
    // Inputs are opened once; read again for the next chunk size.
    run.inputs = RunInputs(run.paths);
  }
}

// Expected spells and problems are in the form ReadCsv gives them.
struct CsvProblemCase {
  const char* name;
  std::string content;
  std::vector<std::string> spells;
  std::vector<std::string> problems;
};

TEST(CsvSource, ReportsProblemsAndReadsOnWhereItCan) {
  // The unclosed quote would take the rest of the file; reading goes back to the line after it, so
  // S3 is kept, as row 4. Rows without a SpellId do not end the spell around them: S1 has E1 and
  // E4. An id of spaces alone counts as none.
  const CsvProblemCase cases[] = {
      {"row longer than the header",
       "SpellId,Id\nS1,E1,extra\nS2,E2\n",
       {"input0.csv row 2: [S1 E1]", "input0.csv row 3: [S2 E2]"},
       {"input0.csv: row 2: 3 cells, the header has 2; the extra cells are not read"}},
      {"a quote that never closes costs its line",
       "SpellId,Id\nS1,E1\nS2,\"E2\nS3,E3\n",
       {"input0.csv row 2: [S1 E1]", "input0.csv row 4: [S3 E3]"},
       {"input0.csv: row 3: a quoted cell opened on line 3 is still open at the end of the "
        "input; reading resumes at line 4"}},
      {"quote inside an unquoted cell",
       "SpellId,Id\nS1,E\"1\nS2,E2\n",
       {"input0.csv row 3: [S2 E2]"},
       {"input0.csv: row 2: a quote inside a cell that does not begin with one; the row is "
        "skipped"}},
      {"rows without a SpellId are not grouped",
       "SpellId,Id\nS1,E1\n,E2\n  ,E3\nS1,E4\n",
       {"input0.csv row 2: [S1 E1] [S1 E4]"},
       {"input0.csv: row 3: no SpellId: the row is not grouped",
        "input0.csv: row 4: no SpellId: the row is not grouped"}},
  };
  for (const auto& row : cases) {
    // The two extremes are enough here: a boundary after every byte, and no boundary at all.
    for (std::size_t chunk : {std::size_t{1}, std::size_t{1} << 20}) {
      SCOPED_TRACE(std::string(row.name) + ", chunk " + std::to_string(chunk));
      // Made anew for each chunk size because its inputs can be opened only once.
      TestRun run({row.content}, "APC");
      ReadOut out = ReadCsv(run, chunk);
      EXPECT_EQ(out.spells, row.spells);
      EXPECT_EQ(out.problems, row.problems);
    }
  }
}

TEST(CsvSource, HeaderWithoutSpellIdSkipsItsFile) {
  TestRun run({"Id,Age\nE1,45\n", "SpellId,Id\nS1,E1\n"}, "APC");
  // The second also lacks the fields APC requires.
  ASSERT_EQ(run.planProblems.size(), 2u);
  EXPECT_EQ(run.planProblems[0].reason,
            "the header has no \"SpellId\" column (it has \"Id\", \"Age\"; --map SpellId=COLUMN "
            "names it); the file is skipped");
  // The source passes over input0.csv as planned and goes on with the next, whose missing fields
  // do not keep its rows from being read.
  EXPECT_EQ(ReadCsv(run, 64).spells, std::vector<std::string>{"input1.csv row 2: [S1 E1]"});
}

TEST(CsvSource, SpellIdThatComesBackIsReportedAndNotGroupedWhenCheckedWhileReading) {
  TestRun run({"SpellId,Id\nS2,E1\nS1,E2\nS2,E3\nS2,E4\nS3,E5\n", "SpellId,Id\nS1,E6\n"}, "APC");
  // Set after planning, since the plan TestRun makes lets a SpellId come back unreported. It must
  // be set before the source is made.
  run.plan.checkOrderWhileReading = true;
  ReadOut out = ReadCsv(run, 7);
  // S2 ends when S1 begins on row 3. Rows 4 and 5 then both belong to the returning S2 and are
  // dropped together, with one problem at row 4. Ended spells are remembered across inputs, so the
  // S1 of input1.csv is found too.
  EXPECT_EQ(out.spells,
            (std::vector<std::string>{"input0.csv row 2: [S2 E1]", "input0.csv row 3: [S1 E2]",
                                      "input0.csv row 6: [S3 E5]"}));
  EXPECT_EQ(out.problems,
            (std::vector<std::string>{
                "input0.csv: row 4: SpellId \"S2\" comes back after its spell ended at row 2 of "
                "input0.csv; the rows of a spell must be next to each other (sort the extract "
                "by SpellId, or use --sort); these rows are not grouped",
                "input1.csv: row 2: SpellId \"S1\" comes back after its spell ended at row 3 of "
                "input0.csv; the rows of a spell must be next to each other (sort the extract "
                "by SpellId, or use --sort); these rows are not grouped"}));
}

TEST(CsvSource, SortKeepsTheInputOrderOfEachSpellsRows) {
  // Every row its own run: over 64 runs, so runs are merged in two rounds.
  std::string first = "SpellId,Id,Order\n";
  std::string second = "Id,SpellId,Order\n";
  std::vector<std::string> expected;
  // Ids run from S39 down to S00, so the files are in the reverse of the sorted order. Two digits
  // make the order of texts that of the numbers.
  for (int spell = 39; spell >= 0; --spell) {
    first += "S" + std::to_string(spell / 10) + std::to_string(spell % 10) + ",A" +
             std::to_string(spell) + ",2\n";
    second += "B" + std::to_string(spell) + ",S" + std::to_string(spell / 10) +
              std::to_string(spell % 10) + ",1\n";
  }
  for (int spell = 0; spell < 40; ++spell) {
    std::string id = "S" + std::to_string(spell / 10) + std::to_string(spell % 10);
    // Spell 39 is on row 2, hence row 41 - spell. Without order-by, the row of input0.csv comes
    // first though its Order is the higher. Cells stay in the column order of their own file.
    expected.push_back("input0.csv row " + std::to_string(41 - spell) + ": [" + id + " A" +
                       std::to_string(spell) + " 2] [B" + std::to_string(spell) + " " + id + " 1]");
  }
  GroupInputOptions options;
  options.sort = true;
  // One byte is less than any row, so none can share a run: 80 rows make 80 runs.
  options.sortRunBytes = 1;
  TestRun run({first, second}, "APC", options);
  ReadOut sorted = ReadCsv(run, 64);
  EXPECT_EQ(sorted.spells, expected);
  EXPECT_TRUE(sorted.problems.empty());

  // --order-by puts the second input's row first, in memory as in runs.
  options.orderBy = {"order"};
  for (std::size_t runBytes : {std::size_t{1}, std::size_t{1} << 20}) {
    options.sortRunBytes = runBytes;
    TestRun ordered({first, second}, "APC", options);
    ReadOut out = ReadCsv(ordered, 64);
    ASSERT_EQ(out.spells.size(), 40u);
    // B0 has Order 1 and A0 has 2, so B0 now leads, and the spell takes its place from that row:
    // input 1, row 41.
    EXPECT_EQ(out.spells[0], "input1.csv row 41: [B0 S00 1] [S00 A0 2]");
  }
}

TEST(CsvSource, CountsSpellsOverTheModesEpisodeLimit) {
  TestRun run({"SpellId,Id,ATTENDED\nS1,E1,5\nS1,E2,5\nS2,E3,5\n"}, "NAC");
  ReadOut out = ReadCsv(run, 64);
  EXPECT_EQ(out.spells.size(), 2u);
  // S1 has two episodes against a limit of 1 and is counted, S2 has one and is not. Both are still
  // returned. The name keeps its folder, since ReadCsv strips it from problems only.
  EXPECT_EQ(out.notes.Warnings(),
            std::vector<std::string>{run.inputs.name(0) +
                                     ": 1 spell has more episodes than NAC's MaxEpisodes (1); "
                                     "grouped all the same"});
}

TEST(EndedSpellIndex, FindsEveryEndedSpellAlsoOnceWrittenToRuns) {
  // A limit of 100 against 1,000 entries makes the index write to runs several times, so lookups
  // have to cover what is no longer in memory.
  EndedSpellIndex index(::testing::TempDir(), 100);
  for (std::uint32_t i = 0; i < 1000; ++i) {
    // Input and row both vary with i, so an answer taken from a neighbouring entry would show.
    index.Add(SpellIdFingerprint("S" + std::to_string(i)), RowPlace{i % 3, i + 2});
  }
  // Zero is a fingerprint like the others and must not be taken for an empty slot.
  index.Add(0, RowPlace{7, 9});
  for (std::uint32_t i = 0; i < 1000; ++i) {
    RowPlace where;
    ASSERT_TRUE(index.Find(SpellIdFingerprint("S" + std::to_string(i)), where)) << i;
    EXPECT_EQ(where.input, i % 3);
    EXPECT_EQ(where.row, i + 2);
  }
  RowPlace where;
  EXPECT_FALSE(index.Find(SpellIdFingerprint("S1000"), where));
  EXPECT_TRUE(index.Find(0, where));
  EXPECT_EQ(where.row, 9u);
  EXPECT_FALSE(index.failed());
}

TEST(CheckSpellOrder, ReportsEverySpellIdThatComesBackWithBothRows) {
  TestRun run({"SpellId,Id\nS2,E1\nS1,E2\nS2,E3\n", "SpellId,Id\nS3,E4\nS1,E5\n"}, "APC");
  // Takes paths and not run.inputs, so it reads the files itself and leaves the run's inputs
  // unopened. Nothing is grouped here, so the messages lack the closing words about rows not
  // grouped.
  SpellOrderCheck check = CheckSpellOrder(run.paths, run.plan);
  EXPECT_EQ(check.more, 0u);
  const std::string folder = ::testing::TempDir();
  EXPECT_EQ(Messages(check.problems),
            (std::vector<std::string>{
                folder +
                    "input0.csv: row 4: SpellId \"S2\" comes back after its spell ended at "
                    "row 2 of " +
                    folder +
                    "input0.csv; the rows of a spell must be next "
                    "to each other (sort the extract by SpellId, or use --sort)",
                folder +
                    "input1.csv: row 3: SpellId \"S1\" comes back after its spell ended at "
                    "row 3 of " +
                    folder +
                    "input0.csv; the rows of a spell must be next "
                    "to each other (sort the extract by SpellId, or use --sort)"}));
  // S2 goes on from the last row of one file into the first of the next, which is no return.
  TestRun sorted({"SpellId,Id\nS1,E1\nS1,E2\nS2,E3\n", "SpellId,Id\nS2,E4\nS3,E5\n"}, "APC");
  EXPECT_TRUE(CheckSpellOrder(sorted.paths, sorted.plan).problems.empty());
}

TEST(CheckSpellOrder, FingerprintsThatMisleadAreNotReported) {
  // A filter far too small for 20,000 spells holds most fingerprints by
  // chance: only the second reading tells the one true return.
  std::string rows = "SpellId,Id\n";
  for (int i = 0; i < 20000; ++i) rows += "S" + std::to_string(i) + ",E\n";
  TestRun sorted({rows}, "APC");
  // No id repeats in this input, so each chance hit in the small filter has to be cleared by the
  // second reading.
  SpellOrderCheck clean = CheckSpellOrder(sorted.paths, sorted.plan, 1 << 16);
  EXPECT_TRUE(clean.problems.empty());
  EXPECT_EQ(clean.more, 0u);
  EXPECT_FALSE(clean.incomplete);
  TestRun back({rows + "S77,E\n"}, "APC");
  SpellOrderCheck check = CheckSpellOrder(back.paths, back.plan, 1 << 16);
  ASSERT_EQ(check.problems.size(), 1u);
  // The header is row 1 and 20,000 spells follow, so the added row is 20002. S77 first stood on
  // row 79, as S0 is on row 2.
  EXPECT_EQ(check.problems[0].position, 20002u);
  EXPECT_NE(check.problems[0].reason.find("\"S77\" comes back after its spell ended at row 79 "),
            std::string::npos);
}

}  // namespace
}  // namespace kelda_tool
