// The CSV reader of `kelda group`, with chunks far smaller than its default
// so that every cell, quote and line break falls across chunks somewhere.
#include "group_csv_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gzipped_text.h"

namespace kelda_tool {
namespace {

// Writes in binary, so \r\n stays as written on every platform, and replaces a file of the same
// name left by an earlier call.
std::string WriteTemporary(const std::string& name, const std::string& content) {
  std::string path = ::testing::TempDir() + name;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  EXPECT_NE(file, nullptr) << path;
  // EXPECT_NE lets the function go on after a failed open, so the null pointer has to be caught
  // here.
  if (file != nullptr) {
    std::fwrite(content.data(), 1, content.size(), file);
    std::fclose(file);
  }
  return path;
}

// A record or a problem as one line of text, so a case reads as the
// sequence of what the reader hands out.
std::string Dump(const CsvRecord& record) {
  std::string text = "row " + std::to_string(record.row) + " line " + std::to_string(record.line);
  for (const std::string& cell : record.cells) text += " <" + cell + ">";
  return text;
}

std::string Dump(const CsvReadProblem& problem) {
  return "problem row " + std::to_string(problem.row) + " line " + std::to_string(problem.line) +
         ": " + problem.reason;
}

// Reads the content from a file through a fresh reader until Next returns false, keeping the order
// in which records and problems turn up.
std::vector<std::string> ReadAll(const std::string& content, CsvReader::Settings settings) {
  std::string path = WriteTemporary("reader.csv", content);
  InputFile input;
  std::string error;
  EXPECT_TRUE(input.Open(path, error)) << error;
  CsvReader reader(input, settings);
  std::vector<std::string> seen;
  CsvRecord record;
  std::vector<CsvReadProblem> problems;
  for (;;) {
    bool more = reader.Next(record, problems);
    // Problems are taken before the record, since they concern rows that stand before it, and
    // before the check for the end, so that those found by the last call are not lost. Next adds
    // to the list without emptying it, hence the clear.
    for (const auto& problem : problems) seen.push_back(Dump(problem));
    problems.clear();
    if (!more) return seen;
    seen.push_back(Dump(record));
  }
}

struct ReaderCase {
  const char* name;
  std::string content;
  char delimiter;
  // Counted without the line break: with a limit of 10, 0123456789 followed by \r\n is still read.
  std::size_t maxRecordBytes;
  std::vector<std::string> seen;
};

TEST(CsvReader, ReadsRecordsAndSkipsOnlyWhatIsMalformed) {
  const std::size_t kLarge = 1 << 20;
  // A row number counts skipped records but no blank lines; a line number tells where the record
  // starts, so blank lines and quoted line breaks set the two apart. A bad record on one line
  // costs that line. When it covers several, reading resumes at the line after its first, which
  // may fail again, as y",a"b does. In the last case 131072 commas make 131073 cells in far less
  // than 1 MiB, so the cell count stops the record before the byte limit does.
  const ReaderCase cases[] = {
      {"quoting, line breaks, blank lines, no final line feed",
       "a,\"b,c\",\"say \"\"hi\"\"\"\r\n\r\n\"line\nbreak\",,\"\"\n x ,y\rlast,",
       ',',
       kLarge,
       {"row 1 line 1 <a> <b,c> <say \"hi\">", "row 2 line 3 <line\nbreak> <> <>",
        "row 3 line 5 < x > <y>", "row 4 line 6 <last> <>"}},
      {"semicolons keep commas as data",
       "SpellId;Note;Age\nS1;\"a;b\";c,d\n",
       ';',
       kLarge,
       {"row 1 line 1 <SpellId> <Note> <Age>", "row 2 line 2 <S1> <a;b> <c,d>"}},
      {"a quote inside an unquoted cell skips its row only",
       "a,b\nS1,E\"1\nS2,E2\n",
       ',',
       kLarge,
       {"row 1 line 1 <a> <b>",
        "problem row 2 line 2: a quote inside a cell that does not begin with one; the row is "
        "skipped",
        "row 3 line 3 <S2> <E2>"}},
      {"text after a closing quote skips its row only",
       "\"a\"x,b\nc,d\n",
       ',',
       kLarge,
       {"problem row 1 line 1: text after the closing quote of a quoted cell; the row is skipped",
        "row 2 line 2 <c> <d>"}},
      {"a quote that never closes costs one line",
       "SpellId,Id\nS1,E1\nS2,\"E2\nS3,E3\nS4,E4\n",
       ',',
       kLarge,
       {"row 1 line 1 <SpellId> <Id>", "row 2 line 2 <S1> <E1>",
        ("problem row 3 line 3: a quoted cell opened on line 3 is still open at the end of the "
         "input; reading resumes at line 4"),
        "row 4 line 4 <S3> <E3>", "row 5 line 5 <S4> <E4>"}},
      {"a line over the limit is skipped, the next read",
       "a,b\n" + std::string(40, 'x') + "\nc,d\n",
       ',',
       20,
       {"row 1 line 1 <a> <b>",
        "problem row 2 line 2: a record longer than 20 bytes (--max-line-bytes), skipped; "
        "reading resumes at line 3",
        "row 3 line 3 <c> <d>"}},
      {"a record at the limit, ended by a carriage return and a line feed",
       "0123456789\r\nab\r\n",
       ',',
       10,
       {"row 1 line 1 <0123456789>", "row 2 line 2 <ab>"}},
      {"a quoted cell over the limit resumes at the line after its start",
       "a,\"" + std::string(15, 'q') + "\n" + std::string(15, 'q') + "\nc,d\n",
       ',',
       20,
       {"problem row 1 line 1: a record longer than 20 bytes (--max-line-bytes), skipped; "
        "reading resumes at line 2",
        "row 2 line 2 <" + std::string(15, 'q') + ">", "row 3 line 3 <c> <d>"}},
      {"spaces are data, also around tabs and after the last delimiter",
       " a \t\t b\t \n\tx\t\n",
       '\t',
       kLarge,
       {"row 1 line 1 < a > <> < b> < >", "row 2 line 2 <> <x> <>"}},
      {"pipes, a quoted delimiter, quoted empty cells",
       "a|\"b|c\"|\"\"\n\"\"|\"\"\n",
       '|',
       kLarge,
       {"row 1 line 1 <a> <b|c> <>", "row 2 line 2 <> <>"}},
      {"line breaks in quoted cells are kept as written and counted; blank lines at the end are no "
       "rows",
       "\"a\r\nb\",\"c\rd\"\r\ne,f\r\n\r\n\n",
       ',',
       kLarge,
       {"row 1 line 1 <a\r\nb> <c\rd>", "row 2 line 4 <e> <f>"}},
      {"a space after a closing quote is text after it",
       "\"a\" ,b\nc\n",
       ',',
       kLarge,
       {"problem row 1 line 1: text after the closing quote of a quoted cell; the row is skipped",
        "row 2 line 2 <c>"}},
      {"a stray quote in a record of several lines resumes at its second line",
       "\"x\ny\",a\"b\nc\n",
       ',',
       kLarge,
       {"problem row 1 line 1: a quote inside a cell that does not begin with one; reading "
        "resumes at line 2",
        "problem row 2 line 2: a quote inside a cell that does not begin with one; the row is "
        "skipped",
        "row 3 line 3 <c>"}},
      {"a record of many tiny cells is bounded by their count",
       "a\n" + std::string(1 << 17, ',') + "\nb\n",
       ',',
       kLarge,
       {"row 1 line 1 <a>",
        "problem row 2 line 2: a record of more than 65536 cells (--max-line-bytes), skipped; "
        "reading resumes at line 3",
        "row 3 line 3 <b>"}},
  };
  for (const auto& row : cases) {
    // Chunks of one byte part every \r\n and every doubled quote, while 1 MiB takes each of these
    // texts in one go. The expected list is the same for both.
    for (std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{7}, kLarge}) {
      SCOPED_TRACE(std::string(row.name) + ", chunk " + std::to_string(chunk));
      CsvReader::Settings settings;
      settings.delimiter = row.delimiter;
      settings.maxRecordBytes = row.maxRecordBytes;
      settings.chunkSize = chunk;
      EXPECT_EQ(ReadAll(row.content, settings), row.seen);
    }
  }
}

TEST(CsvReader, ReadsAgainFromAFileRatherThanHoldingASkippedRecord) {
  // Over a mebibyte held after a quote that never closes: a file is read
  // again from the line after it, text in memory is kept; both give the
  // same records.
  std::string rows;
  for (int i = 0; rows.size() < (std::size_t{3} << 20); ++i) {
    rows += "S" + std::to_string(i) + ",E" + std::to_string(i) + "\n";
  }
  const std::string content = "SpellId,Id\nS,\"open\n" + rows;
  std::string path = WriteTemporary("rewind.csv", content);
  CsvReader::Settings settings;
  // Has to exceed the 3 MiB of rows, so that the open quote is followed to the end of the input. A
  // smaller limit would stop the record earlier and give another message.
  settings.maxRecordBytes = std::size_t{8} << 20;
  settings.chunkSize = 4096;
  auto read = [&](ByteSource& source) {
    CsvReader reader(source, settings);
    std::vector<std::string> seen;
    CsvRecord record;
    std::vector<CsvReadProblem> problems;
    while (reader.Next(record, problems)) seen.push_back(Dump(record));
    for (const auto& problem : problems) seen.push_back(Dump(problem));
    return seen;
  };
  InputFile file;
  std::string error;
  ASSERT_TRUE(file.Open(path, error)) << error;
  TextSource text(content);
  std::vector<std::string> fromFile = read(file);
  EXPECT_EQ(fromFile, read(text));
  // Compressed, it is decompressed again from its start, byte-order mark
  // and all.
  std::string gz = WriteTemporary("rewind.csv.gz", Gzipped("\xEF\xBB\xBF" + content));
  InputFile compressed;
  ASSERT_TRUE(compressed.Open(gz, error)) << error;
  EXPECT_EQ(read(compressed), fromFile);
  // Keeps the comparisons above from passing on readings that are equally empty or short.
  ASSERT_GT(fromFile.size(), 100000u);
  EXPECT_EQ(fromFile[1], "row 3 line 3 <S0> <E0>");
  EXPECT_EQ(fromFile.back(),
            "problem row 2 line 2: a quoted cell opened on line 2 is still open at the end of "
            "the input; reading resumes at line 3");
}

// A pipe: read once, never again.
class PipeSource : public ByteSource {
 public:
  explicit PipeSource(std::string text) : text_(std::move(text)) {}
  // Gives at most what is left, and 0 once everything is handed out. The class overrides nothing
  // but Read, so the reader has no way back in this source and must itself keep what it may need
  // again.
  std::size_t Read(char* data, std::size_t size) override {
    std::size_t got = std::min(size, text_.size() - at_);
    std::memcpy(data, text_.data() + at_, got);
    at_ += got;
    return got;
  }

 private:
  std::string text_;
  std::size_t at_ = 0;
};

std::size_t OpenDescriptors() {
#ifdef __linux__
  std::size_t count = 0;
  // Listing the folder opens a descriptor of its own, which counts the same in both calls and so
  // does not disturb the comparison.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++count;
  }
  return count;
#else
  // On other platforms both counts are 0 and compare equal.
  return 0;
#endif
}

TEST(CsvReader, FromAPipeKeepsWhatItMustReadAgainInATemporaryFile) {
  // Quotes that close only at the next record's quote, a quoted cell over
  // the limit and one still open at the end, each met again inside what is
  // read again after the one before. From a pipe, with little kept in
  // memory, the reader gives what it gives from text it can go back in,
  // loses no row, and its temporary file is gone with it.
  std::string rows;
  for (int i = 0; rows.size() < (std::size_t{1} << 18); ++i) {
    rows += "S" + std::to_string(i) + ",E" + std::to_string(i) + "\n";
  }
  // The quote after A closes at the one after B, where x follows it, and B's closes at C's, where
  // q follows. C's cell grows over the limit and D's runs to the end of the input.
  const std::string content = "SpellId,Id\nA,\"open\n" + rows + "B,\"x\n" + rows + "C,\"" +
                              std::string(1 << 16, 'q') + "\n" + rows + "D,\"end\n" + rows;
  CsvReader::Settings settings;
  // 300 KiB is 307200 bytes. One block of rows, a little over 262144 bytes, fits, so the quotes of
  // A, B and D can be followed to where they close or the input ends. C adds 65536 bytes of q,
  // which makes at least 327680 and breaks the limit.
  settings.maxRecordBytes = std::size_t{300} << 10;
  settings.chunkSize = 1000;
  // Far below one block of rows, so reading from the pipe has to spill to a temporary file.
  settings.heldInMemory = 4096;
  settings.temporaryFolder = ::testing::TempDir();
  auto read = [&](ByteSource& source, bool& spilled) {
    CsvReader reader(source, settings);
    std::vector<std::string> seen;
    CsvRecord record;
    std::vector<CsvReadProblem> problems;
    while (reader.Next(record, problems)) seen.push_back(Dump(record));
    for (const auto& problem : problems) seen.push_back(Dump(problem));
    // Asked while the reader still exists. It is destroyed on return, and its temporary file must
    // be closed before the descriptors are counted again.
    spilled = reader.spilled();
    return seen;
  };
  const std::size_t descriptors = OpenDescriptors();
  TextSource text(content);
  PipeSource pipe(content);
  // Each flag starts as the opposite of what is expected, so a value that is not set fails the
  // test.
  bool textSpilled = true;
  bool pipeSpilled = false;
  std::vector<std::string> fromText = read(text, textSpilled);
  std::vector<std::string> fromPipe = read(pipe, pipeSpilled);
  EXPECT_FALSE(textSpilled);
  EXPECT_TRUE(pipeSpilled);
  EXPECT_EQ(fromPipe, fromText);
  EXPECT_EQ(OpenDescriptors(), descriptors);

  std::vector<std::string> seenProblems;
  std::size_t records = 0;
  for (const std::string& line : fromPipe) {
    if (line.rfind("problem", 0) == 0) {
      seenProblems.push_back(line);
    } else {
      ++records;
    }
  }
  const std::uint64_t n = static_cast<std::uint64_t>(std::count(rows.begin(), rows.end(), '\n'));
  // The header and four blocks of n rows; the lines of A, B, C and D are the ones skipped.
  EXPECT_EQ(records, 1 + 4 * n);
  // Row and line are the same number here, as there are no blank lines and each skip costs one
  // line.
  auto at = [](std::uint64_t line) {
    return "problem row " + std::to_string(line) + " line " + std::to_string(line) + ": ";
  };
  auto resumes = [](std::uint64_t line) {
    return "; reading resumes at line " + std::to_string(line + 1);
  };
  const std::uint64_t b = 3 + n;
  const std::uint64_t c = 4 + 2 * n;
  const std::uint64_t d = 5 + 3 * n;
  EXPECT_EQ(
      seenProblems,
      (std::vector<std::string>{
          at(2) + "text after the closing quote of a quoted cell" + resumes(2),
          at(b) + "text after the closing quote of a quoted cell" + resumes(b),
          at(c) + "a record longer than 307200 bytes (--max-line-bytes), skipped" + resumes(c),
          at(d) + "a quoted cell opened on line " + std::to_string(d) +
              " is still open at the end of the input" + resumes(d)}));
}

TEST(CsvReader, ARecordTooBigToHoldTwiceIsReadAgainWhole) {
  // Cells of more than a few MiB are let go while the record is followed to
  // its end, and read again once it ends within the limit: from a pipe too,
  // whether the large cell is quoted over several lines or one line long.
  const std::string note(std::size_t{5} << 20, 'n');
  // Two notes and two line breaks make a cell of about 10 MiB over three lines, within the limit
  // of 16 MiB, so the record must come through whole.
  const std::string quoted = "a \"\"x\"\"\n" + note + "\r\n" + note;
  const std::string content =
      "SpellId,Note,Age\nS1,\"" + quoted + "\",45\r\nS2," + note + ",46\nS3,x,47";
  CsvReader::Settings settings;
  settings.maxRecordBytes = std::size_t{16} << 20;
  settings.chunkSize = 4096;
  settings.heldInMemory = 4096;
  settings.temporaryFolder = ::testing::TempDir();
  for (bool pipe : {false, true}) {
    SCOPED_TRACE(pipe ? "pipe" : "text");
    TextSource text(content);
    PipeSource piped(content);
    // The cast gives both arms the same type, so the reference binds to one of the two sources and
    // nothing is copied.
    ByteSource& source = pipe ? static_cast<ByteSource&>(piped) : text;
    CsvReader reader(source, settings);
    CsvRecord record;
    std::vector<CsvReadProblem> problems;
    std::vector<CsvRow> rows;
    std::vector<std::uint64_t> lines;
    while (reader.Next(record, problems)) {
      rows.push_back(record.cells);
      lines.push_back(record.line);
    }
    EXPECT_TRUE(problems.empty());
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1], (CsvRow{"S1", "a \"x\"\n" + note + "\r\n" + note, "45"}));
    EXPECT_EQ(rows[2], (CsvRow{"S2", note, "46"}));
    EXPECT_EQ(rows[3], (CsvRow{"S3", "x", "47"}));
    EXPECT_EQ(lines, (std::vector<std::uint64_t>{1, 2, 5, 6}));
    // The last record has no line break after it, so its end is the end of the content.
    EXPECT_EQ(reader.RecordEndOffset(), content.size());
  }
}

// Everything a reader hands out, with each record's raw text and end.
std::vector<std::string> ReadAllFrom(ByteSource& source, const CsvReader::Settings& settings) {
  CsvReader reader(source, settings);
  std::vector<std::string> seen;
  CsvRecord record;
  std::vector<CsvReadProblem> problems;
  for (;;) {
    bool more = reader.Next(record, problems);
    for (const auto& problem : problems) seen.push_back(Dump(problem) + " [" + problem.raw + "]");
    problems.clear();
    if (!more) return seen;
    // Raw text and end offset belong to the record just read, so they are taken before the next
    // call.
    seen.push_back(Dump(record) + " [" + reader.RawText() + "] " +
                   std::to_string(reader.RecordEndOffset()));
  }
}

// Where two readings part, for a short failure message; empty when equal.
std::string FirstDifference(const std::vector<std::string>& seen,
                            const std::vector<std::string>& expected) {
  // Runs to the longer of the two, so a missing or surplus tail counts as a difference as well.
  for (std::size_t i = 0; i < std::max(seen.size(), expected.size()); ++i) {
    std::string got = i < seen.size() ? seen[i] : "(nothing)";
    std::string want = i < expected.size() ? expected[i] : "(nothing)";
    if (got != want) return "#" + std::to_string(i) + ": " + got + "\n  expected: " + want;
  }
  return "";
}

TEST(CsvReader, GivesTheSameWhateverTheChunksTheSourceAndWhatIsHeld) {
  // Random short texts of cells, quotes, delimiters and line breaks, read
  // in one chunk from text that can go back, and again in tiny chunks,
  // from a pipe, keeping almost nothing in memory and letting go of cells
  // at once: every record, problem, raw text and offset is the same.
  std::mt19937 random(20261224);
  // Delimiter and quote stand twice, so each comes up twice as often as any other character, which
  // makes for more quoted and broken cells.
  const char alphabet[] = {'a', 'b', ',', ',', '"', '"', '\n', '\r', ' '};
  // Both bounds are inclusive, and a braced list adds no closing zero: nine characters give
  // indexes 0 to 8.
  std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 1);
  std::uniform_int_distribution<std::size_t> length(0, 120);
  for (int round = 0; round < 400; ++round) {
    std::string content;
    for (std::size_t i = length(random); i > 0; --i) content += alphabet[pick(random)];
    SCOPED_TRACE("text: " + ::testing::PrintToString(content));
    CsvReader::Settings reference;
    // Texts go up to 120 characters, so a limit of 40 lets some records run over it.
    reference.maxRecordBytes = 40;
    TextSource text(content);
    // The reader serves as its own reference: this test shows that readings agree, while the fixed
    // cases above say what the right reading is.
    const std::vector<std::string> expected = ReadAllFrom(text, reference);
    for (std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::size_t{7}}) {
      CsvReader::Settings settings = reference;
      settings.chunkSize = chunk;
      // A few bytes each, so that spilling and letting go of cells come into play even with texts
      // this short.
      settings.heldInMemory = 4;
      settings.parsedInMemory = 6;
      settings.temporaryFolder = ::testing::TempDir();
      // Each reading gets fresh sources, since the pipe can be read through just once.
      TextSource again(content);
      PipeSource pipe(content);
      EXPECT_EQ(FirstDifference(ReadAllFrom(again, settings), expected), "")
          << "text, chunk " << chunk;
      EXPECT_EQ(FirstDifference(ReadAllFrom(pipe, settings), expected), "")
          << "pipe, chunk " << chunk;
    }
  }
}

TEST(CsvReader, RawTextIsTheRecordAsWritten) {
  // Records and skipped rows alike, without their line break, the first
  // kRawKept bytes of a long one.
  const std::string content = "a,\"b\"\"c\"\r\n\"x\r\ny\",z\nS1,E\"1\r\n" + std::string(3000, 'z') +
                              "\n" + std::string(3001, '"') + "\nlast";
  for (std::size_t chunk : {std::size_t{3}, std::size_t{1} << 20}) {
    SCOPED_TRACE("chunk " + std::to_string(chunk));
    TextSource text(content);
    CsvReader::Settings settings;
    settings.chunkSize = chunk;
    CsvReader reader(text, settings);
    CsvRecord record;
    std::vector<CsvReadProblem> problems;
    std::vector<std::string> raw;
    while (reader.Next(record, problems)) raw.push_back(reader.RawText());
    // Added after the records, so the two skipped rows come last in the list below.
    for (const auto& problem : problems) raw.push_back("problem " + problem.raw);
    EXPECT_EQ(raw,
              (std::vector<std::string>{
                  "a,\"b\"\"c\"", "\"x\r\ny\",z", std::string(CsvReader::kRawKept, 'z'), "last",
                  "problem S1,E\"1", "problem " + std::string(CsvReader::kRawKept, '"')}));
  }
}

TEST(CsvDelimiter, IsParsedAndSniffedFromAOneCellHeader) {
  char delimiter = 0;
  // The tab goes by its name and the pipe by its character; a colon is refused.
  EXPECT_TRUE(ParseDelimiter("tab", delimiter));
  EXPECT_EQ(delimiter, '\t');
  EXPECT_TRUE(ParseDelimiter("|", delimiter));
  EXPECT_EQ(delimiter, '|');
  EXPECT_FALSE(ParseDelimiter(":", delimiter));
  // A semicolon or tab is picked from a header without commas. With a comma in it, as in the third
  // text, or with no candidate at all, the answer is 0.
  EXPECT_EQ(SniffDelimiter("SpellId;Id;Age"), ';');
  EXPECT_EQ(SniffDelimiter("SpellId\tId"), '\t');
  EXPECT_EQ(SniffDelimiter("SpellId,Id;x"), 0);
  EXPECT_EQ(SniffDelimiter("SpellId"), 0);
}

}  // namespace
}  // namespace kelda_tool
