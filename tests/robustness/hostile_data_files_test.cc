// Preparation from a data folder in which one of the six files is broken:
// empty, cut short, garbage, a single row of 50 MB, an unclosed quote, a
// folder, a pipe, a device, unreadable. CS_Prepare returns (whatever it returns) without a
// crash or hang, every request afterwards is answered with a complete JSON
// object, and preparing the intact folder again restores the answers of the
// sample data exactly.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "kelda/kelda_2223.h"
#include "refdata/reference_data.h"
#include "support/data_files.h"
#include "support/plugin_answers.h"
#include "support/response_shape.h"
#include "support/sample_data.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kDataKey = kelda::kDefaultDataKey;

// Padded with line feeds rather than the data tool's quote characters, so
// that no filler closes a quote that a case leaves open.
std::string Encipher(const std::string& text, const std::string& key) {
  return kelda_test::Encipher(text, key, '\n');
}

const std::vector<std::string>& Requests() {
  static const std::vector<std::string> requests = {
      kelda_test::ExampleSpellRequest("S0002"),
      kelda_test::ExampleSpellRequest("S0004"),
      R"({"Group":"APC","Spell":{"Id":"S1","Episodes":[{"Id":"E1"}]}})",
  };
  return requests;
}

std::vector<std::string> AnswersNow() {
  std::vector<std::string> answers;
  for (const std::string& request : Requests()) {
    answers.push_back(kelda_test::ProcessFully(request));
  }
  answers.push_back(kelda_test::SchemaFully());
  return answers;
}

std::string Garbage(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xff);
  return bytes;
}

// The text with a 50 MB prefix on its first data row's first field, cut
// after that row: one row of the right field count, 50 MB long.
std::string FiftyMegabyteRow(const std::string& text, bool hasHeader) {
  size_t start = hasHeader ? text.find('\n') + 1 : 0;
  const size_t end = text.find('\n', start);
  return text.substr(0, start) + std::string(50u << 20, 'x') + text.substr(start, end - start) +
         "\n";
}

struct HostileContent {
  const char* name;
  // The enciphered file, from the sample's plain text and enciphered bytes.
  std::function<std::string(const std::string& plain, const std::string& enciphered,
                            bool hasHeader)>
      make;
  // Costly contents go only into the code lists and the rule sets (the file
  // with a header), which between them take every path of the reader.
  bool large = false;
};

const std::vector<HostileContent>& HostileContents() {
  using P = const std::string&;
  static const std::vector<HostileContent> contents = {
      {"empty", [](P, P, bool) { return std::string(); }},
      {"cut 3 bytes short of whole blocks",
       [](P, P enciphered, bool) { return enciphered.substr(0, enciphered.size() - 3); }},
      {"cut to 5 bytes", [](P, P enciphered, bool) { return enciphered.substr(0, 5); }},
      {"64 KB of random bytes", [](P, P, bool) { return Garbage(64 << 10, 7); }},
      {"64 KB of random text enciphered",
       [](P, P, bool) { return Encipher(Garbage(64 << 10, 11), kDataKey); }},
      {"enciphered with another key",
       [](P plain, P, bool) { return Encipher(plain, "another key"); }},
      {"an unclosed quote in the second row",
       [](P plain, P, bool) {
         std::string text = plain;
         text.insert(text.find('\n') + 1, "\"");
         return Encipher(text, kDataKey);
       }},
      {"a quote at the very start",
       [](P plain, P, bool) { return Encipher("\"" + plain, kDataKey); }},
      {"a blank first line", [](P plain, P, bool) { return Encipher("\n" + plain, kDataKey); }},
      {"carriage return line ends",
       [](P plain, P, bool) {
         std::string text;
         for (char c : plain) text += c == '\n' ? std::string("\r\n") : std::string(1, c);
         return Encipher(text, kDataKey);
       }},
      {"NUL bytes inside the fields",
       [](P plain, P, bool) {
         std::string text = plain;
         for (size_t i = 3; i < text.size(); i += 17) text[i] = '\0';
         return Encipher(text, kDataKey);
       }},
      {"a row of 100,000 fields",
       [](P, P, bool) { return Encipher(std::string(100000, ',') + "\n", kDataKey); }},
      {"the header line only",
       [](P plain, P, bool) { return Encipher(plain.substr(0, plain.find('\n') + 1), kDataKey); }},
      {"numbers beyond 32 bits and text in number cells",
       [](P plain, P, bool) {
         std::string text;
         for (char c : plain)
           text += (c >= '0' && c <= '9') ? std::string("99999999999") : std::string(1, c);
         return Encipher(text, kDataKey);
       }},
      {"a single row of 50 MB",
       [](P plain, P, bool hasHeader) {
         return Encipher(FiftyMegabyteRow(plain, hasHeader), kDataKey);
       },
       true},
  };
  return contents;
}

class HostileDataFiles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = kelda_test::MakeTemporaryFolder("kelda-hostile-data");
    ASSERT_FALSE(folder_.empty());
    for (const char* name : kelda::kDataFiles) {
      std::string plain = kelda_test::SampleSource(name);
      ASSERT_FALSE(plain.empty()) << name;
      sampleEnciphered_.push_back(Encipher(plain, kDataKey));
      samplePlain_.push_back(std::move(plain));
    }
    RestoreSample();
    ASSERT_TRUE(CS_Prepare(folder_.c_str()));
    baseline_ = AnswersNow();
  }

  static void TearDownTestSuite() {
    std::error_code error;
    fs::remove_all(folder_, error);
  }

  void TearDown() override {
    RestoreSample();
    ASSERT_TRUE(CS_Prepare(folder_.c_str())) << "the intact folder prepares again";
    EXPECT_EQ(AnswersNow(), baseline_) << "the intact folder gives the sample's answers again";
  }

  static std::string PathOf(size_t file) { return folder_ + kelda::kDataFiles[file]; }

  static void RestoreSample() {
    for (size_t file = 0; file < sampleEnciphered_.size(); ++file) {
      std::error_code error;
      fs::permissions(PathOf(file), fs::perms::owner_read | fs::perms::owner_write, error);
      fs::remove_all(PathOf(file), error);
      ASSERT_TRUE(kelda_test::WriteBytes(PathOf(file), sampleEnciphered_[file]));
    }
  }

  // Prepares (any result) and checks that every request is answered whole.
  static void ExpectAnswersAfterPreparing() {
    CS_Prepare(folder_.c_str());
    for (const std::string& request : Requests()) {
      const std::string response = kelda_test::ProcessFully(request);
      EXPECT_EQ(response.compare(0, 11, R"({"Success":)"), 0) << response;
      EXPECT_TRUE(kelda_test::IsJsonObject(response)) << response.substr(0, 300);
    }
    EXPECT_TRUE(kelda_test::IsJsonObject(kelda_test::SchemaFully()));
  }

  static std::string folder_;
  static std::vector<std::string> samplePlain_;
  static std::vector<std::string> sampleEnciphered_;
  static std::vector<std::string> baseline_;
};

std::string HostileDataFiles::folder_;
std::vector<std::string> HostileDataFiles::samplePlain_;
std::vector<std::string> HostileDataFiles::sampleEnciphered_;
std::vector<std::string> HostileDataFiles::baseline_;

TEST_F(HostileDataFiles, EachFileWithHostileContentStillAnswers) {
  for (const HostileContent& content : HostileContents()) {
    for (size_t file = 0; file < sampleEnciphered_.size(); ++file) {
      const std::string name = kelda::kDataFiles[file];
      const bool hasHeader = name == kelda::kTriggerRulesFile;
      if (content.large && name != kelda::kListsFile && !hasHeader) continue;
      SCOPED_TRACE(name + ": " + content.name);
      ASSERT_TRUE(kelda_test::WriteBytes(
          PathOf(file), content.make(samplePlain_[file], sampleEnciphered_[file], hasHeader)));
      ExpectAnswersAfterPreparing();
      ASSERT_TRUE(kelda_test::WriteBytes(PathOf(file), sampleEnciphered_[file]));
    }
  }
}

TEST_F(HostileDataFiles, AMissingOrIrregularFileFailsPreparationAndFailingReadsBreakNothing) {
  for (size_t file = 0; file < sampleEnciphered_.size(); ++file) {
    SCOPED_TRACE(kelda::kDataFiles[file]);
    std::error_code error;
    fs::remove(PathOf(file), error);
    EXPECT_FALSE(CS_Prepare(folder_.c_str())) << "missing";
    ExpectAnswersAfterPreparing();

    fs::create_symlink(folder_ + "nowhere", PathOf(file), error);
    EXPECT_FALSE(CS_Prepare(folder_.c_str())) << "a symbolic link to nothing";
    fs::remove(PathOf(file), error);

    // Only regular files are data files: a folder would read as an empty
    // table, a pipe would block, a device would be one endless row.
    fs::create_directory(PathOf(file), error);
    EXPECT_FALSE(CS_Prepare(folder_.c_str())) << "a folder";
    ExpectAnswersAfterPreparing();
    fs::remove_all(PathOf(file), error);
#ifndef _WIN32
    ASSERT_EQ(mkfifo(PathOf(file).c_str(), 0600), 0);
    EXPECT_FALSE(CS_Prepare(folder_.c_str())) << "a named pipe";
    fs::remove(PathOf(file), error);
    fs::create_symlink("/dev/zero", PathOf(file), error);
    EXPECT_FALSE(CS_Prepare(folder_.c_str())) << "a device";
    fs::remove(PathOf(file), error);
#endif

    // Opens, but every read fails (the process's memory at address 0).
    if (fs::exists("/proc/self/mem", error)) {
      fs::create_symlink("/proc/self/mem", PathOf(file), error);
      ExpectAnswersAfterPreparing();
      fs::remove(PathOf(file), error);
    }
    ASSERT_TRUE(kelda_test::WriteBytes(PathOf(file), sampleEnciphered_[file]));
  }
}

TEST_F(HostileDataFiles, OddFolderTextsFailPreparation) {
  const std::string withoutSeparator = folder_.substr(0, folder_.size() - 1);
  const std::string tooLong = folder_ + std::string(64 << 10, 'd') + "/";
  const char* const folders[] = {nullptr, "", "no/such/folder/", withoutSeparator.c_str(),
                                 tooLong.c_str()};
  for (const char* text : folders) {
    SCOPED_TRACE(text == nullptr ? "(null)" : std::string(text).substr(0, 80));
    EXPECT_FALSE(CS_Prepare(text));
    for (const std::string& request : Requests()) {
      EXPECT_TRUE(kelda_test::IsJsonObject(kelda_test::ProcessFully(request)));
    }
  }
}

TEST_F(HostileDataFiles, AnUnreadableFileFailsPreparation) {
  const std::string path = PathOf(0);
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  if (std::FILE* probe = std::fopen(path.c_str(), "rb")) {
    std::fclose(probe);
    GTEST_SKIP() << "files without read permission are still readable here (running as root?)";
  }
  for (size_t file = 0; file < sampleEnciphered_.size(); ++file) {
    SCOPED_TRACE(kelda::kDataFiles[file]);
    ASSERT_EQ(chmod(PathOf(file).c_str(), 0), 0);
    EXPECT_FALSE(CS_Prepare(folder_.c_str()));
    ExpectAnswersAfterPreparing();
    ASSERT_EQ(chmod(PathOf(file).c_str(), S_IRUSR | S_IWUSR), 0);
  }
}

}  // namespace
