/*
 * Checks how rule definitions and trigger rules become linked tables. LoadRules puts a test's rows
 * into otherwise minimal files, and the helpers turn the result into short strings, so one
 * comparison covers order, values and the targets of pointers. Two behaviours explain many of the
 * expected strings: some empty cells of a definition take the value of an earlier row, and a name
 * that cannot be resolved ends the whole load, leaving what was stored up to then.
 */
#include <gtest/gtest.h>

#include <string>

#include "refdata/reference_data.h"
#include "refdata/reference_data_test_files.h"

namespace kelda {
namespace {

using kelda_test::DataFileTexts;
using kelda_test::DumpRuleSet;
using kelda_test::MinimalDataFiles;
using kelda_test::TemporaryFolder;
using kelda_test::WriteDataFiles;

// Goes in front of the trigger rows in LoadRules, because the first line of that file is never
// read as a rule.
const char* const kHeader = "Mode,Set,Key,Rule,ServiceLine,Unused,Gate,Label\n";

// A condition as text: type/dataItem/list/first/last/threshold.
std::string Dump(const ReferenceData& data, const RuleCondition& c) {
  // Finds the list's name by address; a condition that points to no list in the table prints
  // "none".
  std::string list = "none";
  for (const auto& entry : data.codeLists) {
    if (&entry.second == c.list) list = entry.first;
  }
  // The type prints as its enum number: 0 is DataItemInList, 4 True, 5 SumListValues and 8
  // AllDataItemInList.
  return std::to_string(static_cast<int32_t>(c.type)) + "/" + c.dataItem + "/" + list + "/" +
         std::to_string(c.firstPosition) + "/" + std::to_string(c.lastPosition) + "/" +
         std::to_string(c.threshold);
}

class RuleLoaders : public testing::Test {
 protected:
  LoadResult LoadRules(const std::string& ruleDefs, const std::string& triggerRules) {
    DataFileTexts files = MinimalDataFiles();
    // Replaces the minimal lists, so rules in these tests can name Approach, Site, L1 and L2, but
    // not ProcHier.
    files[kListsFile] = "Approach,Y531,1\nSite,Z943,1\nL1,A,1\nL2,B,2\n";
    files[kRuleDefinitionsFile] = ruleDefs;
    files[kTriggerRulesFile] = kHeader + triggerRules;
    WriteDataFiles(dir_, files);
    return data_.Load(dir_.path());
  }

  // An absent rule gives a marker instead of an exception, so a failed comparison shows what was
  // missing. Set does the same for modes and set names.
  std::string Conditions(const std::string& rule) {
    auto found = data_.ruleDefinitions.find(rule);
    if (found == data_.ruleDefinitions.end()) return "<absent>";
    std::string dump;
    for (const RuleCondition& c : found->second) dump += "[" + Dump(data_, c) + "]";
    return dump;
  }

  std::string Set(const std::string& mode, const std::string& name) {
    auto byMode = data_.ruleSets.find(mode);
    if (byMode == data_.ruleSets.end()) return "<no mode>";
    auto set = byMode->second.find(name);
    if (set == byMode->second.end()) return "<no set>";
    return DumpRuleSet(data_, set->second);
  }

  TemporaryFolder dir_;
  ReferenceData data_;
};

TEST_F(RuleLoaders, ConditionsKeepFileOrderAcrossInterleavedRules) {
  ASSERT_TRUE(LoadRules("R1,DataItemInList,Procedure,1,3,0,L1\n"
                        "R2,True,,,,,\n"
                        "R1,sumlistvalues,Diagnosis,2,4,5,L2\n"
                        "R1,ALLDATAITEMINLIST,Procedure,1,1,0,L1\n",
                        "")
                  .ok());
  // The R2 row between them does not split R1: its conditions are gathered by name and keep the
  // order of their rows.
  EXPECT_EQ(Conditions("R1"), "[0/Procedure/L1/1/3/0][5/Diagnosis/L2/2/4/5][8/Procedure/L1/1/1/0]");
  EXPECT_EQ(Conditions("R2"), "[4//L1/1/3/0]");  // carried from the row above it
}

TEST_F(RuleLoaders, EveryTypeNameMatchesWhateverItsCase) {
  const char* names[] = {"DataItemInList",
                         "NestedDataItemInList",
                         "dgvpinlist",
                         "NESTEDDGVPINLIST",
                         "true",
                         "SumListValues",
                         "sumDistinctValues",
                         "RelDataItemInList",
                         "AllDataItemInList",
                         "nextdataiteminlist"};
  std::string defs;
  for (const char* name : names) defs += std::string("R,") + name + ",X,1,1,1,L1\n";
  ASSERT_TRUE(LoadRules(defs, "").ok());
  const ConditionList& conditions = data_.ruleDefinitions.at("R");
  ASSERT_EQ(conditions.size(), 10u);
  // The names stand in enum order, so the position in the array is the expected number.
  for (int32_t i = 0; i < 10; ++i) {
    EXPECT_EQ(static_cast<int32_t>(conditions[static_cast<size_t>(i)].type), i) << names[i];
  }
}

// The two middle rows carry 7, 8, 9 and L2 but are skipped. The last row's empty cells therefore
// take 2, 3 and L1 from the first row; if skipped rows assigned values, it would show L2/7/8.
TEST_F(RuleLoaders, UnknownTypeOrEmptyNameIsSkippedAndAssignsNothing) {
  ASSERT_TRUE(LoadRules("R1,DataItemInList,Procedure,2,3,0,L1\n"
                        "R1,DataItemInLists,Diagnosis,7,8,9,L2\n"
                        ",True,Diagnosis,7,8,9,L2\n"
                        "R1,True,,,,,\n",
                        "")
                  .ok());
  EXPECT_EQ(Conditions("R1"), "[0/Procedure/L1/2/3/0][4//L1/2/3/0]");
  EXPECT_EQ(data_.ruleDefinitions.count(""), 0u);
}

// List and positions carry over, even from one rule to another, and the word "Default" in the list
// cell acts like an empty one. The threshold does not carry: R2 shows 0 although the row before it
// has 3. Before any row has set them, there is no list and the numbers are 0.
TEST_F(RuleLoaders, EmptyCellsCarryOverFromTheLastAssigningRow) {
  ASSERT_TRUE(LoadRules("First,True,,,,,\n"
                        "First,True,,,,,Default\n"
                        "R1,DataItemInList,Procedure,2,5,3,L2\n"
                        "R2,DataItemInList,Diagnosis,,,,\n"
                        "R2,DataItemInList,Diagnosis,4,,,Default\n",
                        "")
                  .ok());
  EXPECT_EQ(Conditions("First"), "[4//none/0/0/0][4//none/0/0/0]");
  EXPECT_EQ(Conditions("R2"), "[0/Diagnosis/L2/2/5/0][0/Diagnosis/L2/4/5/0]");
}

TEST_F(RuleLoaders, NumberCellsConvertOrFallBackToDefaults) {
  struct Numbers {
    const char* cells;   // columns 4 to 6
    const char* stored;  // first/last/threshold
  };
  // The three cells succeed or fail together: in "3,2.5,9" only the middle one is bad, yet the
  // result is 1/1/0 and both 3 and 9 are dropped.
  const Numbers cases[] = {
      {"1,24,0", "1/24/0"},         {"-2,+3,-1", "-2/3/-1"},
      {"1,2,65541", "1/2/5"},                            // 2^16 + 5: low 16 bits
      {"1,2,32768", "1/2/-32768"},                       // 2^15 reads as its negative
      {"1,2,-65536", "1/2/0"},      {"x,7,9", "1/1/0"},  // any failure resets all three
      {"3,2.5,9", "1/1/0"},         {"3,4,1e3", "1/1/0"},
      {"3,4,99999999999", "1/1/0"},
  };
  for (const Numbers& c : cases) {
    ASSERT_TRUE(LoadRules(std::string("R,True,,") + c.cells + ",\n", "").ok()) << c.cells;
    const RuleCondition& stored = data_.ruleDefinitions.at("R").at(0);
    EXPECT_EQ(std::to_string(stored.firstPosition) + "/" + std::to_string(stored.lastPosition) +
                  "/" + std::to_string(stored.threshold),
              c.stored)
        << c.cells;
  }
}

// The "x" in row 2 sets the positions to 1 and 1, and row 3 carries those over rather than the 7
// and 8 of row 1.
TEST_F(RuleLoaders, FailedConversionCarriesItsDefaults) {
  ASSERT_TRUE(LoadRules("R,True,,7,8,9,\nR,True,,x,,,\nR,True,,,,,\n", "").ok());
  EXPECT_EQ(Conditions("R"), "[4//none/7/8/9][4//none/1/1/0][4//none/1/1/0]");
}

// The second row has six fields instead of seven, so neither it nor R3 is stored, yet the load
// succeeds.
TEST_F(RuleLoaders, RuleDefinitionRowBreakingTheRuleEndsTheFile) {
  ASSERT_TRUE(LoadRules("R1,True,,,,,\nR2,True,,,,\nR3,True,,,,,\n", "").ok());
  EXPECT_EQ(data_.ruleDefinitions.size(), 1u);
}

TEST_F(RuleLoaders, ListMissingFromCodeListsEndsTheLoad) {
  // Loading that table would empty it first, so this entry can only survive if the load ends
  // before reaching it.
  data_.npocByServiceLine["kept"] = "from before";
  const LoadResult result = LoadRules(
      "R1,True,,,,,\nR2,DataItemInList,Procedure,1,1,0,Absent\n"
      "R3,True,,,,,\n",
      "APC,Default,K,R1,S,,R1,L\n");
  EXPECT_EQ(result.status, LoadStatus::ListMissing);
  EXPECT_EQ(result.message, "Rule missing from list table");
  // R1 stands before the failing row and stays in the table.
  EXPECT_EQ(Conditions("R1"), "[4//none/0/0/0]");
  EXPECT_EQ(data_.ruleDefinitions.count("R3"), 0u);
  // The later loaders did not run.
  EXPECT_EQ(data_.npocByServiceLine.at("kept"), "from before");
}

// The definition of CabgProc names ProcHier, which is now in no list. The unresolved name decides
// the status, not the file that could not be opened.
TEST_F(RuleLoaders, MissingListsFileMakesTheFirstNamedListFail) {
  DataFileTexts files = MinimalDataFiles();
  files.erase(kListsFile);
  WriteDataFiles(dir_, files);
  const LoadResult result = data_.Load(dir_.path());
  EXPECT_EQ(result.status, LoadStatus::ListMissing);
  EXPECT_EQ(result.message, "Rule missing from list table");
}

TEST_F(RuleLoaders, RuleMissingFromDefinitionsEndsTheLoad) {
  // The first row lacks its rule, the second its gate. Either way A stays stored, nothing of K is
  // added and Z is never reached.
  for (const char* row : {"APC,Default,K,Absent,S,,R1,L\n", "APC,Default,K,R1,S,,Absent,L\n"}) {
    const LoadResult result =
        LoadRules("R1,True,,,,,\n",
                  std::string("APC,Default,A,R1,S0,,R1,L\n") + row + "APC,Default,Z,R1,S9,,R1,L\n");
    EXPECT_EQ(result.status, LoadStatus::RuleMissing) << row;
    EXPECT_EQ(result.message, "") << row;
    EXPECT_EQ(Set("APC", "Default"), "A: R1(R1=S0)") << row;
  }
}

// With no definitions loaded, the first trigger row cannot find CabgProc, so the status is
// RuleMissing rather than FileNotOpened.
TEST_F(RuleLoaders, MissingRuleDefinitionsFileFailsAtTheFirstRuleSetRow) {
  DataFileTexts files = MinimalDataFiles();
  files.erase(kRuleDefinitionsFile);
  WriteDataFiles(dir_, files);
  EXPECT_EQ(data_.Load(dir_.path()).status, LoadStatus::RuleMissing);
}

TEST_F(RuleLoaders, ConsecutiveRowsWithOneGateFormOneEntry) {
  ASSERT_TRUE(LoadRules("G1,True,,,,,\nG2,True,,,,,\nA,True,,,,,\nB,True,,,,,\n"
                        "C,True,,,,,\nD,True,,,,,\n",
                        "APC,Default,K,A,SA,,G1,la\n"
                        "APC,Default,K,B,SB,,G1,lb\n"
                        "APC,Default,K,C,SC,,G2,lc\n"
                        "APC,Default,K,D,SD,,G1,ld\n")
                  .ok());
  // A row joins the previous entry only if the gate is the same. The gates run G1, G1, G2, G1,
  // which gives three entries; the last row does not go back to the first G1 entry, so file order
  // is kept.
  EXPECT_EQ(Set("APC", "Default"), "K: G1(A=SA,B=SB) G2(C=SC) G1(D=SD)");
  const Rule& rule = data_.ruleSets.at("APC").at("Default").at("K");
  EXPECT_EQ(rule[0].outputs[1].label, "lb");
  EXPECT_EQ(rule[0].gate, &data_.ruleDefinitions.at("G1"));
}

// Keys sort by byte value: "B" comes before "a", and "a10" before "a2" because '1' is less than
// '2'. The two rows for "b" are far apart in the file but still share one entry, since what counts
// is the previous row of the same key, not of the file.
TEST_F(RuleLoaders, RuleKeysWalkInByteOrderAndSetsStaySeparate) {
  ASSERT_TRUE(LoadRules("G,True,,,,,\n",
                        "APC,Default,b,G,S1,,G,\n"
                        "APC,Default,B,G,S2,,G,\n"
                        "APC,Default,a10,G,S3,,G,\n"
                        "APC,Default,a2,G,S4,,G,\n"
                        "APC,Default,a,G,S5,,G,\n"
                        "APC,Other,a,G,S6,,G,\n"
                        "NAC,Default,a,G,S7,,G,\n"
                        "APC,Default,b,G,S8,,G,\n")
                  .ok());
  EXPECT_EQ(Set("APC", "Default"),
            "B: G(G=S2); a: G(G=S5); a10: G(G=S3); a2: G(G=S4); b: G(G=S1,G=S8)");
  EXPECT_EQ(Set("APC", "Other"), "a: G(G=S6)");
  EXPECT_EQ(Set("NAC", "Default"), "a: G(G=S7)");
}

// The set name "Combination" is stored as "OPCS" for the modes CoreX and URad. Both names are
// matched with their case: "coreX" and "combination" stay as written, as do the modes APC and Cor.
TEST_F(RuleLoaders, CombinationSetOfCoreAndURadModesBecomesOpcs) {
  ASSERT_TRUE(LoadRules("G,True,,,,,\n",
                        "CoreX,Combination,k,G,S1,,G,\n"
                        "URad,Combination,k,G,S2,,G,\n"
                        "APC,Combination,k,G,S3,,G,\n"
                        "Cor,Combination,k,G,S4,,G,\n"
                        "coreX,Combination,k,G,S5,,G,\n"
                        "CoreX,combination,k,G,S6,,G,\n")
                  .ok());
  EXPECT_EQ(Set("CoreX", "OPCS"), "k: G(G=S1)");
  EXPECT_EQ(Set("URad", "OPCS"), "k: G(G=S2)");
  EXPECT_EQ(Set("APC", "Combination"), "k: G(G=S3)");
  EXPECT_EQ(Set("Cor", "Combination"), "k: G(G=S4)");
  EXPECT_EQ(Set("coreX", "Combination"), "k: G(G=S5)");
  EXPECT_EQ(Set("CoreX", "combination"), "k: G(G=S6)");
}

// Row a is skipped, row b loads although it has nine fields, and row c with only seven ends the
// file, so d is not read.
TEST_F(RuleLoaders, RuleSetRowsSkipEmptyServiceLineAndHonourFieldCounts) {
  ASSERT_TRUE(LoadRules("G,True,,,,,\n",
                        "APC,Default,a,Absent,,,Absent,skipped before any lookup\n"
                        "APC,Default,b,G,S1,,G,label,ninth field\n"
                        "APC,Default,c,G,S2,,G\n"
                        "APC,Default,d,G,S3,,G,\n")
                  .ok());
  EXPECT_EQ(Set("APC", "Default"), "b: G(G=S1)");
}

// Read as a row, the header would ask for a rule named "Rule" and a gate named "Gate", and the
// load would end with RuleMissing.
TEST_F(RuleLoaders, HeaderLineIsNeverARow) {
  ASSERT_TRUE(LoadRules("G,True,,,,,\n", "").ok());
  // MinimalDataFiles' header has eight fields; it must not become a rule set.
  EXPECT_TRUE(data_.ruleSets.empty());
}

}  // namespace
}  // namespace kelda
