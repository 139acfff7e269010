/*
 * Checks what ReferenceData::Load leaves in its tables and which status it returns. The tests
 * write enciphered files into a temporary folder, load them and compare the tables cell by cell,
 * covering odd cells, repeated keys, broken rows, absent files, repeated loads and the data key.
 * Two kinds of trouble are kept apart: a row with the wrong number of fields ends its file quietly
 * and the load still succeeds, while a file that cannot be opened changes the status but lets the
 * other tables fill.
 */
#include "refdata/reference_data.h"

#include <gtest/gtest.h>

#include <string>

#include "refdata/reference_data_test_files.h"
#include "support/data_files.h"

namespace kelda {
namespace {

using kelda_test::DataFileTexts;
using kelda_test::MinimalDataFiles;
using kelda_test::TemporaryFolder;
using kelda_test::WriteDataFiles;

// LoadWith may be called repeatedly in one test: files of the same name are overwritten and Load
// rebuilds the tables. A file written earlier stays in the folder, though, even if a later set
// leaves it out.
class ReferenceDataLoad : public testing::Test {
 protected:
  LoadResult LoadWith(const DataFileTexts& files) {
    WriteDataFiles(dir_, files);
    return data_.Load(dir_.path());
  }

  TemporaryFolder dir_;
  ReferenceData data_;
};

TEST_F(ReferenceDataLoad, MinimalDataLoadsEveryTable) {
  ASSERT_TRUE(LoadWith(MinimalDataFiles()).ok());
  EXPECT_EQ(data_.validationLists.at("SEX").size(), 2u);
  EXPECT_EQ(data_.codeLists.at("ProcHier").at("K401"), 5);
  EXPECT_EQ(data_.ruleDefinitions.size(), 2u);
  EXPECT_EQ(data_.ruleSets.at("APC").at("Default").size(), 1u);
  EXPECT_EQ(data_.npocByServiceLine.at("NCBPS13A"), "A");
  EXPECT_EQ(data_.outputCodeByServiceLine.at("NCBPS13A"), "13A");
}

TEST_F(ReferenceDataLoad, ValidationListHoldsEachCodeOnceAndKeepsOddCells) {
  DataFileTexts files = MinimalDataFiles();
  // The repeated "SEX,1" is stored once. Cells are not trimmed, so " 2" keeps its space, and an
  // empty list name or an empty code is stored like any other.
  files[kValidationListsFile] = "SEX,1\nSEX,1\nSEX, 2\n,X\nAge,\n";
  ASSERT_TRUE(LoadWith(files).ok());
  EXPECT_EQ(data_.validationLists.at("SEX"), (ValidationList{"1", " 2"}));
  EXPECT_EQ(data_.validationLists.at(""), (ValidationList{"X"}));
  EXPECT_EQ(data_.validationLists.at("Age"), (ValidationList{""}));
}

TEST_F(ReferenceDataLoad, RankCellsConvertAsSigned32BitOrGiveMinusOne) {
  struct Rank {
    const char* cell;
    int32_t rank;
  };
  // The smallest value is written as a subtraction because C++ reads -2147483648 as a minus sign
  // before a literal that does not fit a 32-bit int.
  const Rank ranks[] = {
      {"7", 7},
      {"-3", -3},
      {"+4", 4},
      {"", -1},
      {"1.5", -1},
      {" 2", -1},
      {"2 ", -1},
      {"x1", -1},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"2147483648", -1},
      {"99999999999", -1},
  };
  DataFileTexts files = MinimalDataFiles();
  // ProcHier has to stay in this text: the minimal rule definitions name it, and without it the
  // load would end with ListMissing.
  std::string lists = "Approach,Y531,1\nSite,Z943,1\nProcHier,K401,5\n";
  for (size_t i = 0; i < std::size(ranks); ++i) {
    // The index becomes the code, so the check below can find each cell again: C4 holds "1.5" and
    // must read as -1.
    lists += "Ranks,C" + std::to_string(i) + "," + ranks[i].cell + "\n";
  }
  files[kListsFile] = lists;
  // A rank that does not convert is stored as -1 and does not make the load fail.
  ASSERT_EQ(LoadWith(files).status, LoadStatus::Loaded);
  const CodeList& loaded = data_.codeLists.at("Ranks");
  for (size_t i = 0; i < std::size(ranks); ++i) {
    EXPECT_EQ(loaded.at("C" + std::to_string(i)), ranks[i].rank)
        << "cell '" << ranks[i].cell << "'";
  }
}

// The loaded lists share one copy of each code; a code in several lists is
// one dictionary entry.
TEST_F(ReferenceDataLoad, CodeListsShareTheDictionarysCodes) {
  DataFileTexts files = MinimalDataFiles();
  // Five rows but three different codes, Y531, Z943 and K401, so the dictionary must hold three
  // entries. K401 has rank 5 in ProcHier and 2 in Other: the text is shared, the ranks are not.
  files[kListsFile] = "Approach,Y531,1\nSite,Z943,1\nProcHier,K401,5\nOther,K401,2\nOther,Y531,\n";
  ASSERT_TRUE(LoadWith(files).ok());
  EXPECT_EQ(data_.codeDictionary.size(), 3u);
  for (const char* name : {"Approach", "Site", "ProcHier", "Other"}) {
    // Compares addresses, since equal contents would not prove that the lists use one dictionary.
    EXPECT_EQ(data_.codeLists.at(name).textSource(), &data_.codeDictionary) << name;
  }
  EXPECT_EQ(data_.codeLists.at("Other"), (CodeList{{"K401", 2}, {"Y531", -1}}));
  EXPECT_EQ(data_.codeLists.at("ProcHier").at("K401"), 5);
}

// The last row for a key wins: K401 goes from 5 to 9 and NCBPS13A from A to B.
TEST_F(ReferenceDataLoad, LaterRowsReplaceEarlierValues) {
  DataFileTexts files = MinimalDataFiles();
  files[kListsFile] += "ProcHier,K401,9\n";
  files[kServiceLineToNpocFile] = "NCBPS13A,A\n,Z\nNCBPS13A,B\nNCBPS01,C\n";
  files[kServiceLineToOutputCodeFile] = "S1,1\nS1,2\n";
  ASSERT_TRUE(LoadWith(files).ok());
  EXPECT_EQ(data_.codeLists.at("ProcHier").at("K401"), 9);
  EXPECT_EQ(data_.npocByServiceLine.size(), 2u);  // the empty service line is skipped
  EXPECT_EQ(data_.npocByServiceLine.at("NCBPS13A"), "B");
  EXPECT_EQ(data_.npocByServiceLine.at("NCBPS01"), "C");
  EXPECT_EQ(data_.outputCodeByServiceLine.at("S1"), "2");
}

// "SEX,1" is stored before each of the first three stops and "SEX,3" after them never is, which
// leaves one code. In the last case the quotes make "1,2" a single cell, so both rows have two
// fields and both load.
TEST_F(ReferenceDataLoad, RowBreakingTheRuleEndsThatFileOnly) {
  struct Stop {
    const char* name;
    const char* lists;
    size_t loaded;
  };
  const Stop stops[] = {
      {"one field too many", "SEX,1\nSEX,2,x\nSEX,3\n", 1},
      {"one field too few", "SEX,1\nSEX\nSEX,3\n", 1},
      {"blank line", "SEX,1\n\nSEX,3\n", 1},
      {"quoted comma keeps the count", "SEX,\"1,2\"\nSEX,3\n", 2},
  };
  for (const Stop& stop : stops) {
    DataFileTexts files = MinimalDataFiles();
    files[kValidationListsFile] = stop.lists;
    EXPECT_TRUE(LoadWith(files).ok()) << stop.name;
    EXPECT_EQ(data_.validationLists.at("SEX").size(), stop.loaded) << stop.name;
    // The other files are read as usual after the broken one.
    EXPECT_EQ(data_.npocByServiceLine.size(), 1u) << stop.name;
  }
}

TEST_F(ReferenceDataLoad, MissingFileLeavesOnlyItsTableEmpty) {
  DataFileTexts files = MinimalDataFiles();
  files.erase(kServiceLineToOutputCodeFile);
  const LoadResult result = LoadWith(files);
  EXPECT_EQ(result.status, LoadStatus::FileNotOpened);
  EXPECT_FALSE(result.ok());
  EXPECT_TRUE(data_.outputCodeByServiceLine.empty());
  EXPECT_EQ(data_.npocByServiceLine.size(), 1u);
  EXPECT_EQ(data_.ruleSets.at("APC").at("Default").size(), 1u);
}

// Without the trailing separator the folder name and the file name run together, so no file is
// found. As no rule row is read either, no name can go unresolved, and the status is FileNotOpened
// rather than ListMissing or RuleMissing.
TEST_F(ReferenceDataLoad, DirectoryWithoutSeparatorOpensNothing) {
  WriteDataFiles(dir_, MinimalDataFiles());
  std::string directory = dir_.path();
  directory.pop_back();
  const LoadResult result = data_.Load(directory);
  EXPECT_EQ(result.status, LoadStatus::FileNotOpened);
  EXPECT_TRUE(data_.validationLists.empty());
  EXPECT_TRUE(data_.codeLists.empty());
  EXPECT_TRUE(data_.ruleDefinitions.empty());
  EXPECT_TRUE(data_.ruleSets.empty());
  EXPECT_TRUE(data_.npocByServiceLine.empty());
  EXPECT_TRUE(data_.outputCodeByServiceLine.empty());
}

TEST_F(ReferenceDataLoad, SecondLoadRebuildsEveryTable) {
  ASSERT_TRUE(LoadWith(MinimalDataFiles()).ok());
  // Kept as text because the second load replaces the rule definitions that the gates and outputs
  // point to. A pointer left over from the first load would print as "<dangling>".
  const std::string first = kelda_test::DumpRuleSet(data_, data_.ruleSets.at("APC").at("Default"));
  ASSERT_TRUE(data_.Load(dir_.path()).ok());
  EXPECT_EQ(data_.validationLists.at("SEX").size(), 2u);
  // Rows are appended to a rule's conditions, so a table that was not emptied first would hold two
  // here.
  EXPECT_EQ(data_.ruleDefinitions.at("CabgProc").size(), 1u);
  EXPECT_EQ(data_.codeLists.size(), 3u);
  // The references point into the new tables.
  EXPECT_EQ(kelda_test::DumpRuleSet(data_, data_.ruleSets.at("APC").at("Default")), first);
  // A condition points at its list inside codeLists, so the address must be that of the rebuilt
  // list.
  EXPECT_EQ(data_.ruleDefinitions.at("CabgProc")[0].list, &data_.codeLists.at("ProcHier"));

  // A file that has gone since leaves its table empty, not as it was.
  std::remove((dir_.path() + kValidationListsFile).c_str());
  std::remove((dir_.path() + kServiceLineToNpocFile).c_str());
  EXPECT_EQ(data_.Load(dir_.path()).status, LoadStatus::FileNotOpened);
  EXPECT_TRUE(data_.validationLists.empty());
  EXPECT_TRUE(data_.npocByServiceLine.empty());
  EXPECT_EQ(data_.outputCodeByServiceLine.size(), 1u);
}

TEST_F(ReferenceDataLoad, UsesTheDataKey) {
  WriteDataFiles(dir_, MinimalDataFiles());
  data_.dataKey = "another_key_0000";
  data_.Load(dir_.path());  // deciphers to noise
  // The check is that the list is absent; the status of this load is not looked at.
  EXPECT_EQ(data_.validationLists.count("SEX"), 0u);
  data_.dataKey = "";
  EXPECT_EQ(data_.Load(dir_.path()).status, LoadStatus::FileNotOpened);
  data_.dataKey = kDefaultDataKey;
  // The same store loads properly again once the key matches, so the earlier attempts leave
  // nothing behind that gets in the way.
  EXPECT_TRUE(data_.Load(dir_.path()).ok());
}

TEST_F(ReferenceDataLoad, KeyLongerThanTheCipherReadsOpensNothing) {
  // The cipher reads 72 key bytes: a longer key would read the same data as
  // its first 72 bytes, so two different keys would open the same files.
  const std::string readable(72, 'k');
  // Written one by one because WriteDataFiles always enciphers with the default key.
  for (const auto& file : MinimalDataFiles()) {
    ASSERT_TRUE(kelda_test::WriteEncipheredFile(dir_.path() + file.first, file.second, readable));
  }
  data_.dataKey = readable;
  EXPECT_TRUE(data_.Load(dir_.path()).ok());
  // This key is 100 bytes long and shares its first 72 with the one the files were written with.
  // The cipher alone would read them correctly, so FileNotOpened shows that the length itself is
  // refused.
  data_.dataKey = readable + std::string(28, 'x');
  EXPECT_EQ(data_.Load(dir_.path()).status, LoadStatus::FileNotOpened);
  EXPECT_TRUE(data_.validationLists.empty());
}

TEST(ReferenceData, NewStoreIsEmptyWithDefaultKeyAndClearEmpties) {
  ReferenceData data;
  EXPECT_EQ(data.dataKey, "KTV_5917quillbne");
  EXPECT_TRUE(data.codeLists.empty());
  // Filled directly, without files, so that only Clear can account for the tables being empty
  // afterwards.
  data.codeLists["X"]["a"] = 1;
  data.npocByServiceLine["S"] = "N";
  data.Clear();
  EXPECT_TRUE(data.codeLists.empty());
  EXPECT_TRUE(data.npocByServiceLine.empty());
}

}  // namespace
}  // namespace kelda
