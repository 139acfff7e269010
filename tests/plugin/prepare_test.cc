// Preparation as a host meets it: repeated loads, loads that fail, and a
// mode whose own preparation fails. Every case starts from a private copy
// of the sample data folder.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "kelda/kelda_2223.h"
#include "support/data_files.h"
#include "support/golden_cases.h"
#include "support/plugin_answers.h"
#include "support/test_files.h"

namespace fs = std::filesystem;

namespace {

// Replace enciphers with this key. It has to be the one CS_Prepare deciphers with, or a test would
// fail on unreadable data instead of on the change it makes.
const char kKey[] = "KTV_5917quillbne";

const char kApcRequest[] =
    R"({"Group":"APC","Spell":{"Id":"S1","Episodes":[{"Id":"E1","SpellId":"S1",)"
    R"("PROCODET":"RXX01","Age":"64","SEX":"1","CLASSPAT":"1","ADMIMETH":"11",)"
    R"("MAINSPEF":"170","TRETSPEF":"170","Diagnosis":["I350"],"Procedure":["K261"]}]}})";
const char kNacRequest[] =
    R"({"Group":"NAC","Spell":{"Id":"S2","Episodes":[{"Id":"E2","SpellId":"S2",)"
    R"("PROCODET":"RXX01","Age":"52","SEX":"2","ATTENDED":"5","REFSOURC":"03",)"
    R"("MAINSPEF":"320","TRETSPEF":"320","Diagnosis":["I480"],"Procedure":["K571"]}]}})";

// The APC answer carries dominant values on both spell and episode, and a ServiceLine list on the
// episode. The NAC answer below has dominant values on the episode only, and no list.
const char kApcGrouped[] =
    R"({"Success":true,"Id":"S1","DominantNpoc":"A","DominantServiceLine":"01A","Episodes":[)"
    R"({"Id":"E1","Success":true,"DominantNpoc":"A","DominantServiceLine":"01A","ServiceLine":["01A"]}]})";
const char kNacGrouped[] =
    R"({"Success":true,"Id":"S2","Episodes":[{"Id":"E2","Success":true,"DominantNpoc":"A",)"
    R"("DominantServiceLine":"NCB01C"}]})";

// What a registered mode answers after a failed load. The message differs from the unknown-method
// one, so a match also shows that the mode is still registered.
std::string Declined(const std::string& episodeId) {
  return R"({"Success":false,"Errors":[{"Field":"PLUGIN","Message":"Internal grouping processor )"
         R"(error","Value":"","Index":"","Section":"episode"}],"Episodes":[{"Id":")" +
         episodeId + R"(","Success":false}]})";
}

// The schema of both modes when neither could fill its field lists.
std::string SchemaWithFixedEntriesOnly() {
  auto mode = [](const char* name, const char* description, int maxEpisodes, bool hide) {
    return std::string(R"({"Name":")") + name + R"(","Description":")" + description +
           R"(","MaxEpisodes":)" + std::to_string(maxEpisodes) + R"(,"HideSpellOutput":)" +
           (hide ? "true" : "false") +
           R"(,"InputSpellFields":[{"Name":"Id","Type":"string","required":"true","persistOnCopy":"true"}],)"
           R"("InputEpisodeFields":[{"Name":"Id","Type":"string"}],)"
           R"("OutputSpellFields":[{"Name":"Id","Type":"string"},{"Name":"Errors","Type":"errorarray"}],)"
           R"("OutputEpisodeFields":[{"Name":"Id","Type":"string"},{"Name":"Errors","Type":"errorarray"}]})";
  };
  return R"({"SchemaHeader":{"Format":"SpellEpisode","Version":"1.4"},"SpellEpisode":{"Modes":[)" +
         mode("APC", "Admitted Patient Care (APC)", 87, false) + "," +
         mode("NAC", "Non-Admitted Consultations (NAC)", 1, true) + "]}}";
}

std::string Schema() {
  // A null buffer asks for the length without the NUL. The second call needs one byte more, and
  // substr drops that NUL again.
  uint32_t size = CS_GetSchema(nullptr, 0);
  std::string buffer(size + 1, '\0');
  CS_GetSchema(&buffer[0], size + 1);
  return buffer.substr(0, size);
}

// Keeps the final line feed, unlike ReadExpectation, because tests append a row straight after the
// text of a source file.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Removes every line of `text` that begins with `prefix`.
std::string WithoutLinesStartingWith(const std::string& text, const std::string& prefix) {
  std::istringstream lines(text);
  std::string line, kept;
  while (std::getline(lines, line)) {
    // The prefix is matched as plain text, so a caller includes the comma that ends the first
    // column; otherwise lists whose longer names begin the same way would go too. The line feed is
    // added back because getline removes it.
    if (line.compare(0, prefix.size(), prefix) != 0) kept += line + "\n";
  }
  return kept;
}

// Gives each test its own copy of the data, so that breaking a file leaves the shared sample
// intact. The plug-in's state is not reset between tests, so each test calls CS_Prepare before it
// looks at answers.
class Prepare : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = kelda_test::MakeTemporaryFolder("kelda-prepare");
    ASSERT_FALSE(folder_.empty());
    for (const auto& entry : fs::directory_iterator(KELDA_SAMPLE_DATA_DIR)) {
      fs::copy_file(entry.path(), folder_ + entry.path().filename().string());
    }
  }
  void TearDown() override {
    // Given an error code, remove_all reports a failed clean-up there instead of throwing, and the
    // test result stands.
    std::error_code error;
    fs::remove_all(folder_, error);
  }

  // Replaces data file `name` (without ".enc") by `csv`, enciphered.
  void Replace(const std::string& name, const std::string& csv) {
    ASSERT_TRUE(kelda_test::WriteBytes(folder_ + name + ".enc", kelda_test::Encipher(csv, kKey)));
  }
  static std::string Source(const std::string& name) {
    return ReadText(std::string(KELDA_SAMPLE_SOURCE_DIR) + "/" + name);
  }

  // Must end with a separator, because file names are appended to it directly.
  std::string folder_;
};

TEST_F(Prepare, RepeatedPreparationRegistersEachModeOnce) {
  ASSERT_TRUE(CS_Prepare(folder_.c_str()));
  // A second load must not add the modes again, or the schema would list APC and NAC twice.
  ASSERT_TRUE(CS_Prepare(folder_.c_str()));
  EXPECT_EQ(Schema(), kelda_test::ReadExpectation(std::string(KELDA_GOLDEN_DIR) + "/schema.json"));
  EXPECT_EQ(kelda_test::ProcessFully(kApcRequest), kApcGrouped);
  EXPECT_EQ(kelda_test::ProcessFully(kNacRequest), kNacGrouped);
}

TEST_F(Prepare, FailedLoadDeclinesEverySpellUntilALoadSucceeds) {
  ASSERT_TRUE(CS_Prepare(folder_.c_str()));
  const std::string missing = folder_ + "ServiceLineToOutputCode.csv.enc";
  const std::string aside = folder_ + "aside";
  // Moved aside and not deleted, so the same file can come back for the load that has to succeed.
  fs::rename(missing, aside);
  EXPECT_FALSE(CS_Prepare(folder_.c_str()));
  // The data of the earlier good load is gone too: a failed load does not fall back on it.
  EXPECT_EQ(kelda_test::ProcessFully(kApcRequest), Declined("E1"));
  EXPECT_EQ(kelda_test::ProcessFully(kNacRequest), Declined("E2"));
  EXPECT_EQ(Schema(), SchemaWithFixedEntriesOnly());

  fs::rename(aside, missing);
  ASSERT_TRUE(CS_Prepare(folder_.c_str()));
  EXPECT_EQ(kelda_test::ProcessFully(kApcRequest), kApcGrouped);
}

TEST_F(Prepare, BrokenRuleReferencesFailTheLoad) {
  struct {
    const char* what;
    const char* file;
    std::string csv;
  } cases[] = {
      {"a condition names a list that does not exist", "RuleDefs.csv",
       Source("RuleDefs.csv") + "Broken,DataItemInList,Diagnosis,1,1,0,NoSuchList\n"},
      {"a rule-set row names a rule that does not exist", "TriggerAndRulesToHrg.csv",
       Source("TriggerAndRulesToHrg.csv") + "APC,Default,99Z,NoSuchRule,SL01A,2223,AnyEpisode,x\n"},
  };
  for (const auto& c : cases) {
    // A good load comes first, so the declined spell below stems from this case's failure and not
    // from the previous one.
    ASSERT_TRUE(CS_Prepare(KELDA_SAMPLE_DATA_DIR));
    Replace(c.file, c.csv);
    EXPECT_FALSE(CS_Prepare(folder_.c_str())) << c.what;
    EXPECT_EQ(kelda_test::ProcessFully(kApcRequest), Declined("E1")) << c.what;
    // Restores the file, so the next case has a single broken one.
    Replace(c.file, Source(c.file));
  }
}

TEST_F(Prepare, ModeThatCannotPrepareStillAnswersWhileTheOtherGroups) {
  // Without the spell dominance list the APC mode stops preparing there: its
  // earlier steps work, its later ones do nothing and its field lists stay
  // empty. The NAC mode does not need the list.
  Replace("Lists.csv", WithoutLinesStartingWith(Source("Lists.csv"), "KELDA_dom_sp,"));
  // The result is false although NAC still groups, so false does not mean that both modes are
  // unusable.
  EXPECT_FALSE(CS_Prepare(folder_.c_str()));
  // Success stays true here, unlike in Declined, but the dominant values and the service lines are
  // missing.
  EXPECT_EQ(kelda_test::ProcessFully(kApcRequest),
            R"({"Success":true,"Id":"S1","Episodes":[{"Id":"E1","Success":true}]})");
  EXPECT_EQ(kelda_test::ProcessFully(kNacRequest), kNacGrouped);
}

}  // namespace
