// `kelda explain --rule KEY`: a rule key as the loader understood it, with
// the rows its cells came from, also on a folder that does not load.
#include "rule_key_report.h"

#include <string>

#include <gtest/gtest.h>

#include "explain_report.h"
#include "refdata/reference_data.h"
#include "support/data_files.h"
#include "support/test_files.h"

namespace kelda::testing {
namespace {

using kelda_test::MakeTemporaryFolder;
using kelda_test::WriteEncipheredFile;

// Rule "Second" leaves its list and positions empty: they carry over from
// the row of rule "First", line 2, and its second row has a number cell that
// does not convert. "Lonely", the first row of the file, has no list.
constexpr const char* kRuleDefs =
    "Lonely,DataItemInList,Diagnosis,,,,\n"
    "First,DataItemInList,Diagnosis,2,5,0,Codes\n"
    "Second,DataItemInList,Procedure,,,,\n"
    "Second,SumListValues,Procedure,1,x,3,Default\n";

std::string WriteFolder(const std::string& rules, const std::string& triggers) {
  const std::string folder = MakeTemporaryFolder("explain_rule") + "/";
  kelda_test::RemoveAtExit(folder);
  const std::string key = kDefaultDataKey;
  EXPECT_TRUE(WriteEncipheredFile(folder + kValidationListsFile, "SEX,1\n", key));
  EXPECT_TRUE(WriteEncipheredFile(folder + kListsFile, "Codes,X,1\nCodes,Y,2\n", key));
  EXPECT_TRUE(WriteEncipheredFile(folder + kRuleDefinitionsFile, rules, key));
  EXPECT_TRUE(WriteEncipheredFile(
      folder + kTriggerRulesFile,
      "Mode,RuleSet,RuleKey,Rule,ServiceLine,Version,GateRule,Label\n" + triggers, key));
  EXPECT_TRUE(WriteEncipheredFile(folder + kServiceLineToNpocFile, "SL1,A\n", key));
  EXPECT_TRUE(WriteEncipheredFile(folder + kServiceLineToOutputCodeFile, "SL1,01\n", key));
  return folder;
}

std::string Describe(const std::string& folder, const std::string& key, bool* loaded) {
  ReferenceData data;
  LoadReport report;
  *loaded = data.Load(folder, &report).ok();
  return kelda_tool::RenderText(kelda_tool::DescribeRuleKey(data, report, key));
}

TEST(RuleKeyReport, SaysWhereCarriedCellsCameFrom) {
  const std::string folder = WriteFolder(kRuleDefs,
                                         "APC,Default,K1,Second,SL1,2223,First,Label one\n"
                                         "APC,Default,K1,Lonely,SL1,2223,First,\n");
  bool loaded = false;
  const std::string text = Describe(folder, "K1", &loaded);
  EXPECT_TRUE(loaded);
  EXPECT_EQ(text,
            "rule key K1 (APC, rule set Default): 1 entry\n"
            "  entry 1: gate First\n"
            "    condition 1: DataItemInList Diagnosis in list Codes (2 codes), window 2-5 "
            "(RuleDefs line 2)\n"
            "    output 1: SL1, rule Second (Label one)\n"
            "      condition 1: DataItemInList Procedure in list Codes (2 codes), window 2-5 "
            "(RuleDefs line 3)\n"
            "        list carried from RuleDefs line 2, rule First\n"
            "        first position carried from RuleDefs line 2, rule First\n"
            "        last position carried from RuleDefs line 2, rule First\n"
            "        threshold carried from RuleDefs line 2, rule First\n"
            "      condition 2: SumListValues Procedure in list Codes (2 codes), window 1-1, "
            "threshold 0 (RuleDefs line 4)\n"
            "        a number cell does not convert: positions 1-1, threshold 0\n"
            "        list carried from RuleDefs line 2, rule First\n"
            "    output 2: SL1, rule Lonely\n"
            "      condition 1: DataItemInList Diagnosis, no list (never holds), window 0-0 "
            "(RuleDefs line 1)\n"
            "        list: no row set it before; the loader's initial value\n"
            "        first position: no row set it before; the loader's initial value\n"
            "        last position: no row set it before; the loader's initial value\n"
            "        threshold: no row set it before; the loader's initial value\n");
}

TEST(RuleKeyReport, ShowsARuleAsFarAsTheLoadWent) {
  // The rule set's second row names a rule that does not exist: loading ends
  // there, and the key has the entry of the row before.
  const std::string folder = WriteFolder(kRuleDefs,
                                         "APC,Default,K1,Lonely,SL1,2223,First,\n"
                                         "APC,Default,K1,Nope,SL1,2223,First,\n");
  bool loaded = true;
  const std::string text = Describe(folder, "K1", &loaded);
  EXPECT_FALSE(loaded);
  EXPECT_NE(text.find("rule key K1 (APC, rule set Default): 1 entry\n"), std::string::npos) << text;
  EXPECT_NE(text.find("    output 1: SL1, rule Lonely\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("Nope"), std::string::npos) << text;
}

}  // namespace
}  // namespace kelda::testing
