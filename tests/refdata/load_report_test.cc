/*
 * Checks the report that ReferenceData::Load fills in when it is given one: how the reading of
 * each file ended, at which line, how many rows were loaded, skipped or ignored, and which names
 * had no match. A test takes the minimal data set, as it is or with some texts altered or removed,
 * and loads it from a temporary folder into the fixture's store and report. The expectations look
 * up one file's entry by name. Some also read the loaded tables, because asking for a report must
 * not change what ends up in them.
 */
#include "refdata/load_report.h"

#include <gtest/gtest.h>

#include <string>

#include "refdata/reference_data.h"
#include "refdata/reference_data_test_files.h"

namespace kelda {
namespace {

using kelda_test::DataFileTexts;
using kelda_test::MinimalDataFiles;
using kelda_test::TemporaryFolder;
using kelda_test::WriteDataFiles;

// gtest builds a new fixture object for each test, so the folder, the store and the report start
// out fresh and nothing carries over.
class LoadReporting : public testing::Test {
 protected:
  LoadResult LoadWith(const DataFileTexts& files) {
    WriteDataFiles(dir_, files);
    return data_.Load(dir_.path(), &report_);
  }

  // On a miss this records a failure but does not stop the test. The static default object keeps
  // the returned reference valid, so the expectations that follow compare against default values.
  const FileReport& File(const char* name) {
    for (const FileReport& file : report_.files) {
      if (file.fileName == name) return file;
    }
    ADD_FAILURE() << "no report for " << name;
    static const FileReport none;
    return none;
  }

  TemporaryFolder dir_;
  ReferenceData data_;
  LoadReport report_;
};

TEST_F(LoadReporting, CompleteDataReadsEveryFileToItsEnd) {
  ASSERT_TRUE(LoadWith(MinimalDataFiles()).ok());
  // Asserted because the loop indexes entries 0 to 5. The entries must also stand in the order of
  // kDataFiles.
  ASSERT_EQ(report_.files.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(report_.files[i].fileName, kDataFiles[i]);
    EXPECT_EQ(report_.files[i].end, FileEnd::EndOfData) << kDataFiles[i];
  }
  EXPECT_EQ(File(kValidationListsFile).rowsLoaded(), 3u);
  // The text has two lines, but the header is not counted as a loaded row.
  EXPECT_EQ(File(kTriggerRulesFile).rowsLoaded(), 1u);
  EXPECT_EQ(File(kTriggerRulesFile).minFields, 8);
  // -1 means no upper limit: a trigger rule row needs eight fields and may have more.
  EXPECT_EQ(File(kTriggerRulesFile).maxFields, -1);
  EXPECT_EQ(File(kListsFile).minFields, 3);
}

TEST_F(LoadReporting, BrokenRowGivesLineCountAndIgnoredRows) {
  DataFileTexts files = MinimalDataFiles();
  files[kValidationListsFile] = "SEX,1\nSEX,\"2\n\"\nSEX,3,extra\nSEX,4\n\nSEX,5\n";
  ASSERT_TRUE(LoadWith(files).ok());
  const FileReport& file = File(kValidationListsFile);
  EXPECT_EQ(file.end, FileEnd::RowRuleBroken);
  EXPECT_EQ(file.rowsLoaded(), 2u);
  EXPECT_EQ(file.stopLine, 4u);  // the quoted line feed made row 2 two lines long
  EXPECT_EQ(file.stopFieldCount, 3);
  EXPECT_EQ(file.rowsIgnored, 3u);
  // Reading on for the report changes nothing in the table.
  EXPECT_EQ(data_.validationLists.at("SEX").size(), 2u);
}

// What follows the blank line decides the outcome. With nothing but blanks after it, the file ends
// in filler, and stopLine is the first such line. With a real row after it, the blank line counts
// as a broken row of one empty field, and that later row is not loaded.
TEST_F(LoadReporting, BlankLinesAndFillerAtTheEndAreNotLostRows) {
  DataFileTexts files = MinimalDataFiles();
  files[kServiceLineToNpocFile] = "NCBPS13A,A\n\n \r\n   ";
  files[kServiceLineToOutputCodeFile] = "NCBPS13A,13A\n\nNCBPS01,01\n";
  ASSERT_TRUE(LoadWith(files).ok());
  EXPECT_EQ(File(kServiceLineToNpocFile).end, FileEnd::TrailingFiller);
  EXPECT_EQ(File(kServiceLineToNpocFile).stopLine, 2u);
  EXPECT_EQ(File(kServiceLineToOutputCodeFile).end, FileEnd::RowRuleBroken);
  EXPECT_EQ(File(kServiceLineToOutputCodeFile).stopFieldCount, 1);
}

TEST_F(LoadReporting, CountsRowsEndingInCarriageReturn) {
  DataFileTexts files = MinimalDataFiles();
  files[kValidationListsFile] = "SEX,1\nSEX,2\r\nAge,40\r\n";
  ASSERT_TRUE(LoadWith(files).ok());
  EXPECT_EQ(File(kValidationListsFile).rowsEndingInCarriageReturn, 2u);
  EXPECT_EQ(File(kValidationListsFile).firstCarriageReturnLine, 2u);
  EXPECT_EQ(data_.validationLists.at("SEX").count("2\r"), 1u);  // kept as it is
  EXPECT_EQ(File(kListsFile).rowsEndingInCarriageReturn, 0u);
}

TEST_F(LoadReporting, SkippedRowsCarryLineAndReason) {
  DataFileTexts files = MinimalDataFiles();
  files[kRuleDefinitionsFile] += ",True,,,,,\nR9,IsInList,Procedure,1,1,0,\n";
  // Neither "Absent" is a defined rule, yet the load succeeds: the empty service line gets the row
  // skipped before its names are looked up.
  files[kTriggerRulesFile] += "APC,Default,K2,Absent,,,Absent,\n";
  files[kServiceLineToNpocFile] += ",B\n";
  ASSERT_TRUE(LoadWith(files).ok());
  const FileReport& defs = File(kRuleDefinitionsFile);
  ASSERT_EQ(defs.skipped.size(), 2u);
  EXPECT_EQ(defs.skipped[0].line, 3u);
  EXPECT_EQ(defs.skipped[0].reason, RowSkipReason::EmptyRuleName);
  EXPECT_EQ(defs.skipped[1].line, 4u);
  EXPECT_EQ(defs.skipped[1].reason, RowSkipReason::UnknownConditionType);
  EXPECT_EQ(defs.skipped[1].detail, "IsInList");
  EXPECT_EQ(defs.rowsLoaded(), 2u);
  EXPECT_EQ(defs.rowsSkipped, 2u);
  const FileReport& rules = File(kTriggerRulesFile);
  ASSERT_EQ(rules.skipped.size(), 1u);
  EXPECT_EQ(rules.skipped[0].line, 3u);  // the header is line 1
  EXPECT_EQ(rules.skipped[0].reason, RowSkipReason::EmptyServiceLine);
  EXPECT_EQ(File(kServiceLineToNpocFile).skipped.at(0).reason, RowSkipReason::EmptyServiceLine);
}

TEST_F(LoadReporting, UnresolvedNamesAreAllListedButTheLoadStopsAtTheFirst) {
  DataFileTexts files = MinimalDataFiles();
  files[kRuleDefinitionsFile] =
      "A,True,,,,,\nB,DataItemInList,Procedure,1,1,0,Gone1\nC,True,,,,,\n"
      "D,DataItemInList,Procedure,1,1,0,Gone2\n";
  const LoadResult result = LoadWith(files);
  EXPECT_EQ(result.status, LoadStatus::ListMissing);
  const FileReport& defs = File(kRuleDefinitionsFile);
  EXPECT_EQ(defs.end, FileEnd::ReferenceError);
  EXPECT_EQ(defs.stopLine, 2u);
  EXPECT_EQ(defs.rowsLoaded(), 1u);
  EXPECT_EQ(defs.rowsIgnored, 2u);
  ASSERT_EQ(defs.unresolved.size(), 2u);
  EXPECT_EQ(defs.unresolved[0].name, "Gone1");
  EXPECT_FALSE(defs.unresolved[0].afterError);
  EXPECT_EQ(defs.unresolved[1].name, "Gone2");
  EXPECT_EQ(defs.unresolved[1].line, 4u);
  EXPECT_TRUE(defs.unresolved[1].afterError);
  // As without a report: nothing after the error reached the table.
  EXPECT_EQ(data_.ruleDefinitions.count("C"), 0u);
  // An unresolved name ends the whole load, not just its own file, so the files that come later
  // are never read.
  EXPECT_EQ(File(kTriggerRulesFile).end, FileEnd::NotRead);
  EXPECT_EQ(File(kServiceLineToOutputCodeFile).end, FileEnd::NotRead);
}

TEST_F(LoadReporting, BothMissingRuleNamesOfOneRowAreReported) {
  DataFileTexts files = MinimalDataFiles();
  files[kTriggerRulesFile] += "APC,Default,K2,NoRule,S,,NoGate,\n";
  EXPECT_EQ(LoadWith(files).status, LoadStatus::RuleMissing);
  const FileReport& rules = File(kTriggerRulesFile);
  ASSERT_EQ(rules.unresolved.size(), 2u);
  EXPECT_EQ(rules.unresolved[0].kind, UnresolvedName::Kind::RuleName);
  EXPECT_EQ(rules.unresolved[0].name, "NoRule");
  EXPECT_EQ(rules.unresolved[1].name, "NoGate");
  // The gate is looked up even though the rule name has already failed. Both names belong to the
  // row that stopped the load, so neither counts as coming after the error.
  EXPECT_FALSE(rules.unresolved[1].afterError);
  EXPECT_EQ(rules.stopLine, 3u);
}

TEST_F(LoadReporting, MissingFileIsNotOpened) {
  DataFileTexts files = MinimalDataFiles();
  files.erase(kServiceLineToNpocFile);
  EXPECT_EQ(LoadWith(files).status, LoadStatus::FileNotOpened);
  EXPECT_EQ(File(kServiceLineToNpocFile).end, FileEnd::NotOpened);
  // A file that cannot be opened sets the overall status but does not keep the next one from being
  // read.
  EXPECT_EQ(File(kServiceLineToOutputCodeFile).end, FileEnd::EndOfData);
}

TEST_F(LoadReporting, ReportDoesNotChangeWhatLoads) {
  DataFileTexts files = MinimalDataFiles();
  // The three-field row ends the table, and the valid row after it is what a report might read on
  // into. If that reading leaked into the store, "SEX,8" would make the two validation lists
  // differ.
  files[kValidationListsFile] += "SEX,9,x\nSEX,8\n";
  WriteDataFiles(dir_, files);
  ReferenceData plain;
  ASSERT_TRUE(plain.Load(dir_.path()).ok());
  ASSERT_TRUE(data_.Load(dir_.path(), &report_).ok());
  EXPECT_EQ(plain.validationLists, data_.validationLists);
  EXPECT_EQ(plain.codeLists, data_.codeLists);
  EXPECT_EQ(plain.npocByServiceLine, data_.npocByServiceLine);
}

}  // namespace
}  // namespace kelda
