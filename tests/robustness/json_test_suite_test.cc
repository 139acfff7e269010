// The public JSON parsing test files (y_ must be accepted, n_ rejected, i_
// either way) sent to CS_Process as they are and wrapped into a grouping
// request. Every one is answered with a complete JSON object, without a
// crash or hang; a rejected text is answered "{}" with result 3. Requests are
// NUL-terminated texts, so a file is read up to its first NUL byte. The
// folder is not part of the repository: where it is absent the tests skip.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "kelda/kelda_2223.h"
#include "support/plugin_answers.h"
#include "support/response_shape.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

struct SuiteFile {
  std::string name;
  std::string text;  // up to the first NUL
  bool hasNul = false;
};

std::vector<SuiteFile> SuiteFiles() {
  std::vector<SuiteFile> files;
  std::error_code error;
  const fs::path folder(KELDA_JSON_TEST_SUITE_DIR);
  if (!fs::is_directory(folder, error)) return files;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file(error) || entry.path().extension() != ".json") continue;
    std::string bytes = kelda_test::ReadBytes(entry.path().string());
    const size_t nul = bytes.find('\0');
    files.push_back(SuiteFile{name, bytes.substr(0, nul), nul != std::string::npos});
  }
  std::sort(files.begin(), files.end(),
            [](const SuiteFile& a, const SuiteFile& b) { return a.name < b.name; });
  return files;
}

bool Expected(const SuiteFile& file, char kind) { return file.name[0] == kind; }

// The file's text as the value of spell, episode and request members.
std::string Wrapped(const std::string& text) {
  return R"({"Group":"APC","Spell":{"Id":"S1","Value":)" + text +
         R"(,"Episodes":[{"Id":"E1","Age":"45","SEX":"1","Diagnosis":)" + text +
         R"(,"Procedure":)" + text + R"(}]},"ExtraEpisodeItems":)" + text + "}";
}

class JsonTestSuite : public kelda_test::SamplePreparedTest {
 protected:
  void SetUp() override {
    files_ = SuiteFiles();
    if (files_.empty()) {
      GTEST_SKIP() << "no JSON parsing test files in " << KELDA_JSON_TEST_SUITE_DIR
                   << " (set KELDA_JSON_TEST_SUITE_DIR to run these tests)";
    }
  }

  std::vector<SuiteFile> files_;
};

TEST_F(JsonTestSuite, EveryFileAsTheRequestIsAnswered) {
  size_t rejected = 0;
  for (const SuiteFile& file : files_) {
    SCOPED_TRACE(file.name);
    std::string buffer(1 << 16, '\x7e');
    const uint32_t result =
        CS_Process(0, file.text.c_str(), &buffer[0], static_cast<uint32_t>(buffer.size()));
    const std::string response(buffer.c_str());
    ASSERT_EQ(result, response.size() + 1);
    EXPECT_TRUE(kelda_test::IsJsonObject(response)) << response;
    // None of the files is a grouping request: no root object holds "Group".
    EXPECT_EQ(response, "{}");
    if (Expected(file, 'n')) ++rejected;
  }
  EXPECT_GT(rejected, 0u);
}

TEST_F(JsonTestSuite, EveryFileWrappedInAGroupingRequestIsAnswered) {
  for (const SuiteFile& file : files_) {
    SCOPED_TRACE(file.name);
    const std::string response = kelda_test::ProcessFully(Wrapped(file.text));
    EXPECT_TRUE(kelda_test::IsJsonObject(response)) << response;
    if (Expected(file, 'y') && !file.hasNul) {
      EXPECT_EQ(response.compare(0, 11, R"({"Success":)"), 0) << response;
      EXPECT_NE(response.find(R"("Id":"E1")"), std::string::npos) << response;
    }
  }
}

TEST_F(JsonTestSuite, RejectedFilesAreAnsweredWithAnEmptyObjectAndResultThree) {
  for (const SuiteFile& file : files_) {
    if (!Expected(file, 'n')) continue;
    SCOPED_TRACE(file.name);
    char buffer[256];
    std::memset(buffer, '\x7e', sizeof buffer);
    EXPECT_EQ(CS_Process(0, file.text.c_str(), buffer, sizeof buffer), 3u);
    EXPECT_STREQ(buffer, "{}");
  }
}

}  // namespace
