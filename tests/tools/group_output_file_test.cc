// Outputs that replace an earlier file only once they are complete.
#include "group_output_file.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "group_outputs.h"

namespace kelda_tool {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty folder named after it, so that tests don't see one another's files and
// FileCount can reveal a temporary file left behind.
class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ =
        fs::path(::testing::TempDir()) /
        ("outputs-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what an interrupted earlier run may have left, which would spoil the counts.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string Path(const char* name) const { return (folder_ / name).string(); }

  static void Write(const std::string& path, const std::string& text) {
    // The stream is a temporary that closes at the end of the statement, so the text is in the
    // file before the caller goes on.
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that can't be opened reads as an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Every file of the folder, so that a left-over temporary file shows.
  std::size_t FileCount() const {
    // Counts the direct entries of the folder, directories included, without going into them.
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder_), fs::directory_iterator()));
  }

  fs::path folder_;
};

TEST_F(OutputFileTest, ReplacesTheOldFileOnlyWhenCommitted) {
  const std::string path = Path("out.jsonl");
  Write(path, "old\n");
#ifndef _WIN32
  ::chmod(path.c_str(), 0640);
#endif
  OutputFile output;
  std::string error;
  ASSERT_TRUE(output.Open(path, error)) << error;
  std::fputs("new\n", output.stream());
  // Pushes the text out of the stream's buffer; without this, the old content could still be there
  // merely because nothing had been written yet.
  std::fflush(output.stream());
  EXPECT_EQ(Read(path), "old\n");
  // The old file and the temporary one beside it.
  EXPECT_EQ(FileCount(), 2u);
  ASSERT_TRUE(output.Commit(error)) << error;
  EXPECT_EQ(Read(path), "new\n");
  EXPECT_EQ(FileCount(), 1u);
#ifndef _WIN32
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // The mask drops the file type bits. The new file must carry the 0640 set on the old one, so
  // replacing a file does not change who may read it.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
#endif
}

TEST_F(OutputFileTest, DiscardedOrAbandonedLeavesTheOldFileAndNoTemporaryFile) {
  const std::string path = Path("out.jsonl");
  Write(path, "old\n");
  {
    OutputFile output;
    std::string error;
    ASSERT_TRUE(output.Open(path, error)) << error;
    std::fputs("half", output.stream());
    output.Discard();
  }
  {
    // No Commit and no Discard: leaving the block has to clean up through the destructor.
    OutputFile abandoned;
    std::string error;
    ASSERT_TRUE(abandoned.Open(path, error)) << error;
    std::fputs("half", abandoned.stream());
  }
  EXPECT_EQ(Read(path), "old\n");
  EXPECT_EQ(FileCount(), 1u);
}

TEST_F(OutputFileTest, AFailedRenameKeepsTheResultsAndNamesThem) {
  const std::string path = Path("out.jsonl");
  OutputFile output;
  std::string error;
  ASSERT_TRUE(output.Open(path, error)) << error;
  std::fputs("results\n", output.stream());
  // Something that cannot be renamed over takes the name meanwhile.
  fs::create_directories(fs::path(path) / "inside");
  // A file can't be renamed over a directory, so Commit fails after the results have been written
  // in full.
  EXPECT_FALSE(output.Commit(error));
  const std::string kept = "the complete results are in ";
  const std::size_t at = error.find(kept);
  ASSERT_NE(at, std::string::npos) << error;
  // The path has to be the last thing in the message, since the rest of the text is taken as the
  // file name.
  EXPECT_EQ(Read(error.substr(at + kept.size())), "results\n");
}

TEST_F(OutputFileTest, DevicesAreWrittenDirectly) {
#ifdef _WIN32
  const char* device = "NUL";
#else
  const char* device = "/dev/null";
#endif
  OutputFile output;
  std::string error;
  ASSERT_TRUE(output.Open(device, error)) << error;
  std::fputs("gone", output.stream());
  // Commit must succeed for a device as well, so callers need no special case.
  EXPECT_TRUE(output.Commit(error)) << error;
  EXPECT_EQ(FileCount(), 0u);
}

TEST_F(OutputFileTest, ARunEndingWithStatusTwoReplacesNothing) {
  for (int status : {0, 1, 2}) {
    SCOPED_TRACE("status " + std::to_string(status));
    // Both files are written afresh in each round, because a round with status 0 or 1 replaces
    // them.
    const std::string results = Path("results.jsonl");
    const std::string summary = Path("summary.json");
    Write(results, "old results\n");
    Write(summary, "old summary\n");
    GroupOutputOptions options;
    options.output = results;
    options.summaryFile = summary;
    GroupOutputs outputs;
    ASSERT_TRUE(outputs.Open(options));
    std::fputs("new results\n", outputs.results());
    std::fputs("new summary\n", outputs.summary()->stream());
    // Finish is given the run's status and hands it back unchanged when the outputs themselves
    // cause no trouble.
    EXPECT_EQ(outputs.Finish(status), status);
    // Status 1 still replaces both files; with 2 both keep their old content, so results and
    // summary stay from the same run.
    EXPECT_EQ(Read(results), status < 2 ? "new results\n" : "old results\n");
    EXPECT_EQ(Read(summary), status < 2 ? "new summary\n" : "old summary\n");
    EXPECT_EQ(FileCount(), 2u);
  }
}

}  // namespace
}  // namespace kelda_tool
