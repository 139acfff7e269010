// Reloads while other threads group: one thread cycles CS_Prepare through
// three releases that answer visibly differently (the sample data, the same
// with every output code prefixed, and a folder that fails to load), while
// grouping threads send every golden request and fetch the schema. Each
// answer must be one that a release gives alone; under AddressSanitizer and
// ThreadSanitizer (the asan and tsan presets) any use of a freed or
// half-built release fails the run.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "kelda/kelda_2223.h"
#include "support/data_files.h"
#include "support/golden_cases.h"
#include "support/plugin_answers.h"
#include "support/test_files.h"

namespace fs = std::filesystem;

namespace {

const char kKey[] = "KTV_5917quillbne";
constexpr int kGroupingThreads = 6;
constexpr int kReloads = 60;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// "SL01A,01A" becomes "SL01A,B-01A" on every line.
std::string WithOutputCodesPrefixed(const std::string& csv) {
  std::istringstream lines(csv);
  std::string line, out;
  while (std::getline(lines, line)) {
    const size_t comma = line.find(',');
    if (comma != std::string::npos) line.insert(comma + 1, "B-");
    out += line + "\n";
  }
  return out;
}

std::string Schema() {
  const uint32_t size = CS_GetSchema(nullptr, 0);
  std::string buffer(size + 1, '\0');
  CS_GetSchema(&buffer[0], size + 1);
  return buffer.substr(0, size);
}

class ReloadWhileGrouping : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = kelda_test::MakeTemporaryFolder("kelda-reload");
    ASSERT_FALSE(root_.empty());
    const std::string prefixed = root_ + "prefixed/";
    const std::string broken = root_ + "broken/";
    fs::create_directories(prefixed);
    fs::create_directories(broken);
    for (const auto& entry : fs::directory_iterator(KELDA_SAMPLE_DATA_DIR)) {
      fs::copy_file(entry.path(), prefixed + entry.path().filename().string());
      fs::copy_file(entry.path(), broken + entry.path().filename().string());
    }
    const std::string codes =
        ReadText(std::string(KELDA_SAMPLE_SOURCE_DIR) + "/ServiceLineToOutputCode.csv");
    ASSERT_TRUE(kelda_test::WriteBytes(prefixed + "ServiceLineToOutputCode.csv.enc",
                                       kelda_test::Encipher(WithOutputCodesPrefixed(codes), kKey)));
    fs::remove(broken + "Lists.csv.enc");
    folders_ = {KELDA_SAMPLE_DATA_DIR, prefixed, broken};
  }
  void TearDown() override {
    std::error_code error;
    fs::remove_all(root_, error);
  }

  std::string root_;
  std::vector<std::string> folders_;
};

TEST_F(ReloadWhileGrouping, EveryAnswerComesWhollyFromOneRelease) {
  const std::vector<kelda_test::GoldenCase> cases = kelda_test::LoadGoldenCases(KELDA_GOLDEN_DIR);
  ASSERT_FALSE(cases.empty());

  // What each release answers on its own.
  std::vector<std::set<std::string>> answers(cases.size());
  std::set<std::string> schemas;
  std::vector<bool> prepared;
  for (const std::string& folder : folders_) {
    prepared.push_back(CS_Prepare(folder.c_str()));
    for (size_t i = 0; i < cases.size(); ++i) {
      answers[i].insert(kelda_test::ProcessFully(cases[i].request));
    }
    schemas.insert(Schema());
  }
  ASSERT_EQ(prepared, (std::vector<bool>{true, true, false}));
  // The releases must be told apart by their answers for the test to mean
  // anything: the prefix shows in a grouped spell, the broken folder
  // declines it and shows no field lists.
  for (size_t i = 0; i < cases.size(); ++i) {
    if (cases[i].name == "apc_typical") {
      EXPECT_EQ(answers[i].size(), 3u);
    }
  }
  EXPECT_EQ(schemas.size(), 2u);

  std::atomic<bool> reloading{true};
  std::atomic<int> mixed{0};
  std::atomic<long> calls{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kGroupingThreads; ++t) {
    threads.emplace_back([&, t] {
      std::string buffer(1 << 16, '\0');
      const auto size = static_cast<uint32_t>(buffer.size());
      for (size_t i = static_cast<size_t>(t); reloading.load(); ++i) {
        const size_t which = i % cases.size();
        const uint32_t length = CS_Process(0, cases[which].request.c_str(), &buffer[0], size);
        if (length == 0 || length > size ||
            answers[which].count(buffer.substr(0, length - 1)) == 0) {
          mixed.fetch_add(1);
        }
        if (i % 16 == 0) {
          const uint32_t schemaLength = CS_GetSchema(&buffer[0], size);
          if (schemaLength == 0 || schemaLength > size ||
              schemas.count(buffer.substr(0, schemaLength - 1)) == 0) {
            mixed.fetch_add(1);
          }
        }
        calls.fetch_add(1, std::memory_order_relaxed);
      }
    });
  }
  // Two threads reload at once, so that preparations also meet each other.
  std::vector<std::thread> reloaders;
  std::atomic<int> wrongResults{0};
  for (int r = 0; r < 2; ++r) {
    reloaders.emplace_back([&, r] {
      for (int reload = 0; reload < kReloads; ++reload) {
        const size_t which = static_cast<size_t>(reload + r) % folders_.size();
        if (CS_Prepare(folders_[which].c_str()) != prepared[which]) wrongResults.fetch_add(1);
      }
    });
  }
  for (std::thread& reloader : reloaders) reloader.join();
  reloading.store(false);
  for (std::thread& thread : threads) thread.join();

  EXPECT_EQ(mixed.load(), 0) << "answers that no single release gives, of " << calls.load();
  EXPECT_EQ(wrongResults.load(), 0);

  // The last release published answers alone again.
  ASSERT_TRUE(CS_Prepare(folders_[0].c_str()));
  for (const auto& c : cases) EXPECT_EQ(kelda_test::ProcessFully(c.request), c.expected) << c.name;
}

}  // namespace
