#ifndef KELDA_TESTS_REFDATA_REFERENCE_DATA_TEST_FILES_H_
#define KELDA_TESTS_REFDATA_REFERENCE_DATA_TEST_FILES_H_

#include <map>
#include <string>

#include "refdata/reference_data.h"
#include "support/test_files.h"

namespace kelda_test {

// The CSV text of each of the six data files, by file name. The defaults
// form a small, complete data set; tests replace or erase entries.
using DataFileTexts = std::map<std::string, std::string>;
DataFileTexts MinimalDataFiles();

// Writes each text enciphered with the default key under its file name.
void WriteDataFiles(const TemporaryFolder& dir, const DataFileTexts& files);

// The name under which `conditions` is held in `data.ruleDefinitions`.
std::string RuleNameOf(const kelda::ReferenceData& data, const kelda::ConditionList* conditions);

// A rule set as text: "key: gate(output=code,...) gate(...); key2: ...".
std::string DumpRuleSet(const kelda::ReferenceData& data, const kelda::RuleSet& set);

}  // namespace kelda_test

#endif  // KELDA_TESTS_REFDATA_REFERENCE_DATA_TEST_FILES_H_
