/*
 * Builds the small reference data set and the two valid episodes that the mode tests share.
 * FillModeData fills validation lists, code lists, condition lists, rules and output mappings in
 * one ReferenceData, and AddRule links rules to condition lists by address. The stored pointers
 * lead back into that same object, so it has to stay alive while its rules are in use. The
 * expected strings in the tests depend on these ranks and mappings, so a change here must be
 * checked against them.
 */
#include "modes/mode_test_data.h"
#include "model/field_record_builder.h"

namespace kelda {
namespace testing_data {
namespace {

// The list is held by pointer, not copied, and is null for a True condition, which tests no data
// item. Positions 1 to 99 cover every entry of the short lists used here.
RuleCondition Condition(ConditionType type, const std::string& dataItem, const CodeList* list) {
  RuleCondition condition;
  condition.type = type;
  condition.dataItem = dataItem;
  condition.list = list;
  condition.firstPosition = 1;
  condition.lastPosition = 99;
  return condition;
}

}  // namespace

// Both condition lists are looked up with operator[], so a misspelt name adds an empty list
// instead of failing. Calling this again with the same key appends a further entry and keeps the
// earlier one.
void AddRule(ReferenceData& data, const std::string& mode, const std::string& key,
             const std::string& gate, const std::string& code, const std::string& condition) {
  TriggerEntry entry;
  entry.gate = &data.ruleDefinitions[gate];
  entry.outputs.push_back(RuleOutput{code, "", &data.ruleDefinitions[condition]});
  data.ruleSets[mode]["Default"][key].push_back(entry);
}

void FillModeData(ReferenceData& data) {
  data.validationLists["ADMIMETH"] = {"11"};
  data.validationLists["Age"] = {"25", "45"};
  data.validationLists["SEX"] = {"1", "2"};
  data.validationLists["MAINSPEF"] = {"300"};
  data.validationLists["CLASSPAT"] = {"1"};
  data.validationLists["TRETSPEF"] = {"300"};
  data.validationLists["OPCS"] = {"K401", "A011", "X999"};
  data.validationLists["ICD"] = {"I10", "J181"};
  data.validationLists["ATTENDED"] = {"5"};
  data.validationLists["REFSOURC"] = {"05"};

  data.codeLists["Approach"] = {{"Y261", 1}};
  data.codeLists["Site"] = {{"Z942", 1}};
  // A011 outranks K401, so the APC episode gets DGVP A011 although K401 comes first in its
  // procedures.
  data.codeLists["ProcHier"] = {{"A011", 20}, {"K401", 10}, {"X999", -1}};
  data.codeLists["KELDA_dom"] = {{"SL01", 5}, {"SL02", 3}, {"SL03", 5}, {"SL09", 1}};
  // These ranks reverse "KELDA_dom" for SL01 and SL02: an episode with both prefers SL01 (5 over
  // 3), a spell prefers SL02 (9 over 1). Using the wrong list therefore shows in the result.
  data.codeLists["KELDA_dom_sp"] = {{"SL01", 1}, {"SL02", 9}, {"SL09", 4}};
  data.codeLists["Cardiac"] = {{"I10", 1}};
  data.codeLists["Chest"] = {{"J181", 1}};
  data.codeLists["Nothing"] = {};

  data.ruleDefinitions["ALWAYS"] = {Condition(ConditionType::True, "", nullptr)};
  data.ruleDefinitions["CARDIAC"] = {
      Condition(ConditionType::DataItemInList, "Diagnosis", &data.codeLists["Cardiac"])};
  data.ruleDefinitions["CHEST"] = {
      Condition(ConditionType::DataItemInList, "Diagnosis", &data.codeLists["Chest"])};
  data.ruleDefinitions["NEVER"] = {
      Condition(ConditionType::DataItemInList, "Diagnosis", &data.codeLists["Nothing"])};
  data.ruleDefinitions["TRIGGER"] = {
      Condition(ConditionType::NextDataItemInList, "Procedure", &data.codeLists["Cardiac"])};

  // With diagnosis I10 all three APC rules match and give SL02, SL01, SL02; the repeat shows that
  // duplicates are kept.
  AddRule(data, "APC", "R1", "ALWAYS", "SL02", "ALWAYS");
  AddRule(data, "APC", "R2", "ALWAYS", "SL01", "CARDIAC");
  AddRule(data, "APC", "R3", "ALWAYS", "SL02", "ALWAYS");
  // Keys compare as text, so "N10" comes before "N2".
  AddRule(data, "NAC", "N10", "ALWAYS", "SL02", "CARDIAC");
  AddRule(data, "NAC", "N2", "ALWAYS", "SL01", "CHEST");

  data.npocByServiceLine = {{"SL01", "NP01"}, {"SL02", "NP02"}, {"SL03", "NP03"}, {"SL09", "NP09"}};
  data.outputCodeByServiceLine = {{"SL01", "OUT1"},
                                  {"SL02", "A10"},
                                  {"SL09", "Z9"},
                                  {"NCBSL02", "NCB-OUT2"},
                                  {"NCBSL03", "NCB-OUT3"}};
}

// Each checked code here must also be in its validation list above, or the episode fails
// validation before it is grouped.
FieldRecord ApcEpisode() {
  return testing::MakeRecord({{"ADMIMETH", "11"},
                              {"Age", "45"},
                              {"SEX", "2"},
                              {"MAINSPEF", "300"},
                              {"CLASSPAT", "1"},
                              {"TRETSPEF", "300"},
                              {"PROCODET", "RXX"},
                              {"SpellId", "S1"}},
                             {{"Diagnosis", {"I10"}}, {"Procedure", {"K401", "A011", "X999"}}});
}

FieldRecord NacEpisode() {
  return testing::MakeRecord({{"Age", "25"},
                              {"ATTENDED", "5"},
                              {"SEX", "1"},
                              {"MAINSPEF", "300"},
                              {"REFSOURC", "05"},
                              {"TRETSPEF", "300"},
                              {"PROCODET", "RXX"}},
                             {{"Diagnosis", {"I10"}}, {"Procedure", {"A011"}}});
}

}  // namespace testing_data
}  // namespace kelda
