/*
 * Builds small releases of reference data in memory and checks the text and the count that
 * DiffReleases gives for them. Fill writes a release straight into the caller's object, in its
 * form before or after the changes, and two such objects are then compared. The rules of a release
 * point at lists and other rules inside the same object, so both objects must stay in place until
 * the comparison is done.
 */
#include "data_release_diff.h"

#include <string>

#include <gtest/gtest.h>

#include "refdata/reference_data.h"

namespace kelda_tool {
namespace {

// A small release, filled directly; `changed` makes one change of each kind.
void Fill(kelda::ReferenceData& data, bool changed) {
  data.validationLists["SEX"].insert("1");
  data.validationLists["SEX"].insert(changed ? "9" : "2");
  if (changed) data.validationLists["NEWLIST"].insert("X");
  auto& dominance = data.codeLists["KELDA_dom"];
  dominance.insert_or_assign("SL01A", changed ? 95 : 90);
  dominance.insert_or_assign("SL02A", 30);
  if (!changed) dominance.insert_or_assign("SL03A", -1);
  auto& cardiac = data.codeLists["CardiacDiag"];
  cardiac.insert_or_assign("I219", -1);
  kelda::RuleCondition condition;
  condition.dataItem = "Diagnosis";
  condition.firstPosition = 1;
  condition.lastPosition = changed ? 20 : 1;
  // The address lies inside `data` itself, so two filled releases hold different pointers. Equal
  // fills must still give no difference, which means rules are compared by names and content, not
  // by address.
  condition.list = &cardiac;
  data.ruleDefinitions["Cardiac"].push_back(condition);
  kelda::RuleCondition always;
  always.type = kelda::ConditionType::True;
  data.ruleDefinitions["Any"].push_back(always);
  auto& rules = data.ruleSets["APC"]["Default"];
  kelda::TriggerEntry entry;
  entry.gate = &data.ruleDefinitions["Any"];
  entry.outputs.push_back({"SL01A", "", &data.ruleDefinitions["Cardiac"]});
  if (changed) entry.outputs.push_back({"SL02A", "", &data.ruleDefinitions["Any"]});
  rules["01A"].push_back(entry);
  if (!changed) rules["99Z"].push_back(entry);
  data.npocByServiceLine["SL01A"] = changed ? "B" : "A";
  data.outputCodeByServiceLine["SL01A"] = "01A";
  if (changed) data.outputCodeByServiceLine["SL02A"] = "02A";
}

TEST(DiffReleases, NamesEveryKindOfChangeTableByTable) {
  kelda::ReferenceData before;
  kelda::ReferenceData after;
  Fill(before, false);
  Fill(after, true);
  const ReleaseDiff diff = DiffReleases(before, after, false);
  EXPECT_EQ(diff.text,
            "Validation lists\n"
            "  + \"NEWLIST\": 1 code\n"
            "  ~ \"SEX\": 1 code added: 9; 1 code removed: 2\n"
            "Code lists\n"
            "  ~ \"KELDA_dom\": 1 rank changed: SL01A 90 -> 95; 1 code removed: SL03A\n"
            "Rules\n"
            "  ~ \"Cardiac\": DataItemInList(Diagnosis, 1-1, threshold 0, list CardiacDiag)\n"
            "      now: DataItemInList(Diagnosis, 1-20, threshold 0, list CardiacDiag)\n"
            "Rule sets\n"
            "  ~ APC/Default \"01A\": gate Any: SL01A by Cardiac\n"
            "      now: gate Any: SL01A by Cardiac, SL02A by Any\n"
            "  - APC/Default \"99Z\": gate Any: SL01A by Cardiac\n"
            "Service line to NPoC\n"
            "  ~ \"SL01A\": \"A\" -> \"B\"\n"
            "Service line to output code\n"
            "  + \"SL02A\": \"02A\"\n"
            "10 differences\n");
  // Eight entries are marked above, but SEX counts twice (9 added, 2 removed) and so does
  // KELDA_dom (SL01A ranked anew, SL03A removed). The other six count once: 6 + 4 = 10.
  EXPECT_EQ(diff.differences, 10u);
}

TEST(DiffReleases, SameReleaseHasNoDifference) {
  kelda::ReferenceData one;
  kelda::ReferenceData other;
  Fill(one, true);
  Fill(other, true);
  const ReleaseDiff diff = DiffReleases(one, other, false);
  EXPECT_EQ(diff.differences, 0u);
  // A table without changes keeps its heading, with this line under it, so the text is not empty
  // when the count is 0.
  EXPECT_NE(diff.text.find("Rules\n  no change\n"), std::string::npos) << diff.text;
}

TEST(DiffReleases, LongListsOfCodesCollapseUnlessAll) {
  kelda::ReferenceData before;
  kelda::ReferenceData after;
  for (int i = 0; i < 8; ++i) after.validationLists["ICD"].insert("C" + std::to_string(i));
  // The empty list has to exist beforehand. A list that is new to the release is given with its
  // number of codes alone, as NEWLIST is above, and would not name them.
  before.validationLists["ICD"];
  // Five codes are named and the other 8 - 5 = 3 are counted.
  EXPECT_NE(DiffReleases(before, after, false)
                .text.find("8 codes added: C0, C1, C2, C3, C4, ... 3 more; --all\n"),
            std::string::npos);
  EXPECT_NE(DiffReleases(before, after, true)
                .text.find("8 codes added: C0, C1, C2, C3, C4, C5, C6, C7\n"),
            std::string::npos);
}

}  // namespace
}  // namespace kelda_tool
