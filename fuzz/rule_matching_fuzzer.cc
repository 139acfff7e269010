// The pruned rule-set matching against matching every rule in key order, on
// rule sets and episodes built from the input over a small universe of
// codes, so that gates often meet their needs, fields are often missing and
// trigger positions often fire or cannot be read.
//
// Input, byte by byte (bytes past the end read as 0):
//   lists      four code lists: a 16-bit membership mask over the codes, then
//              a rank byte per member; "Approach" and "Site" are fixed
//   conditions 1 + b % 8 condition lists of 0 to 3 conditions, each: type,
//              data item (both weighted, below), list (4 of 5 choices; the
//              fifth none), first and last position, threshold
//   rules      1 + b % 24 rules: key, 1 + b % 3 entries, each a gate (a
//              condition list or none) and 1 + b % 3 outputs (code, list)
//   episodes   what is left, up to 16: which list and single fields exist and
//              their codes, "GateTriggerField" and "GateTriggerPos"
//
// Property: for every episode, both passes leave the same episode (fields,
// errors, success) and stop, or not, with the same reason.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "matching/reference/episode_dump.h"
#include "matching/reference/every_rule_matching.h"
#include "matching/rule_set_matcher.h"
#include "refdata/reference_data.h"
#include "rules/code_to_group_lookup.h"
#include "rules/evaluation_context.h"

namespace {

using kelda::ConditionList;
using kelda::ConditionType;
using kelda::FieldRecord;

const char* const kCodes[] = {"X", "Y", "Z", "M", "D", "A1", "A2", "S1", "S2", "S3", ""};
constexpr size_t kCodeCount = sizeof kCodes / sizeof kCodes[0];
// Weighted towards the list fields and the types that read or take
// fields, where the pruning has the most to get wrong.
const ConditionType kTypes[] = {
    ConditionType::DataItemInList,       ConditionType::DataItemInList,
    ConditionType::DataItemInList,       ConditionType::NextDataItemInList,
    ConditionType::NextDataItemInList,   ConditionType::RelDataItemInList,
    ConditionType::NestedDataItemInList, ConditionType::DGVPInList,
    ConditionType::NestedDGVPInList,     ConditionType::True,
    ConditionType::SumListValues,        ConditionType::SumDistinctValues,
    ConditionType::AllDataItemInList};
const char* const kDataItems[] = {"Diagnosis", "Diagnosis",   "Procedure",   "Procedure",
                                  "Procedure", "ServiceLine", "SEX",         "DGVP",
                                  "Age",       "Foo",         "ProcedureOld"};
const char* const kListFields[] = {"Diagnosis", "Procedure", "ProcedureOld", "ServiceLine", "Foo"};
const char* const kValueFields[] = {"SEX", "Age", "DGVP", "Foo"};
const char* const kTriggerFields[] = {"Procedure", "Procedure", "Diagnosis", "", "SEX"};
const char* const kPositions[] = {"0", "1", "2", "-1", " 1x", "", "x", "99999999999"};
const int32_t kLastPositions[] = {0, 1, 2, 3, 5, 100};
const int kConditionCounts[] = {0, 1, 1, 1, 2, 3};

template <typename T, size_t N>
const T& Pick(kelda_fuzz::FuzzInput& input, const T (&choices)[N]) {
  return choices[input.Byte() % N];
}

int32_t SmallNumber(kelda_fuzz::FuzzInput& input) { return input.Byte() % 6 - 1; }  // -1..4

struct Universe {
  kelda::ReferenceData data;
  kelda::CodeToGroupLookup lookup;
  std::deque<ConditionList> conditions;  // stable addresses for the rule set
  kelda::RuleSet ruleSet;
};

void ReadLists(kelda_fuzz::FuzzInput& input, Universe& universe) {
  universe.data.codeLists["Approach"] = {{"A1", -1}, {"A2", 2}};
  universe.data.codeLists["Site"] = {{"S1", -1}, {"S2", 1}, {"S3", 3}};
  for (int l = 0; l < 4; ++l) {
    kelda::CodeList& list = universe.data.codeLists["L" + std::to_string(l)];
    const uint16_t members = input.Word();
    for (size_t c = 0; c < kCodeCount; ++c) {
      if ((members >> c & 1) != 0) list.emplace(kCodes[c], SmallNumber(input));
    }
  }
}

void ReadConditions(kelda_fuzz::FuzzInput& input, Universe& universe) {
  const int lists = 1 + input.Byte() % 8;
  for (int i = 0; i < lists; ++i) {
    ConditionList& conditions = universe.conditions.emplace_back();
    const int count = kConditionCounts[input.Byte() % 6];
    for (int c = 0; c < count; ++c) {
      kelda::RuleCondition condition;
      condition.type = Pick(input, kTypes);
      condition.dataItem = Pick(input, kDataItems);
      const int list = input.Byte() % 5;
      condition.list =
          list == 4 ? nullptr : &universe.data.codeLists.at("L" + std::to_string(list));
      condition.firstPosition = SmallNumber(input);
      condition.lastPosition = Pick(input, kLastPositions);
      condition.threshold = static_cast<int16_t>(SmallNumber(input));
      conditions.push_back(condition);
    }
  }
}

const ConditionList* PickConditions(kelda_fuzz::FuzzInput& input, const Universe& universe) {
  const size_t choice = input.Byte() % (universe.conditions.size() + 1);
  return choice == universe.conditions.size() ? nullptr : &universe.conditions[choice];
}

void ReadRules(kelda_fuzz::FuzzInput& input, Universe& universe) {
  const int rules = 1 + input.Byte() % 24;
  for (int r = 0; r < rules; ++r) {
    kelda::Rule& rule = universe.ruleSet["R" + std::to_string(input.Byte() % 40)];
    const int entries = 1 + input.Byte() % 3;
    for (int e = 0; e < entries; ++e) {
      kelda::TriggerEntry entry;
      entry.gate = PickConditions(input, universe);
      const int outputs = 1 + input.Byte() % 3;
      for (int o = 0; o < outputs; ++o) {
        const std::string code = "SL" + std::to_string(input.Byte() % 4);
        entry.outputs.push_back({code, "", PickConditions(input, universe)});
      }
      rule.push_back(std::move(entry));
    }
  }
}

FieldRecord ReadEpisode(kelda_fuzz::FuzzInput& input) {
  FieldRecord episode;
  const uint8_t lists = input.Byte();
  for (int f = 0; f < 5; ++f) {
    if ((lists >> f & 1) == 0) continue;
    auto& values = episode.TakeList(kListFields[f]);
    const int count = input.Byte() % 6;
    for (int i = 0; i < count; ++i) values.emplace_back(Pick(input, kCodes));
  }
  const uint8_t values = input.Byte();
  for (int f = 0; f < 4; ++f) {
    if ((values >> f & 1) != 0) episode.SetValue(kValueFields[f], Pick(input, kCodes));
  }
  if ((values & 0x10) != 0) episode.SetValue("GateTriggerField", Pick(input, kTriggerFields));
  if ((values & 0x20) != 0) episode.SetValue("GateTriggerPos", Pick(input, kPositions));
  return episode;
}

std::string Outcome(const FieldRecord& episode, const kelda::EvaluationContext& context) {
  return std::string("stopped=") + (context.stopped() ? context.stopReason() : "-") + "\n" +
         kelda::DumpEpisode(episode);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kelda_fuzz::FuzzInput input(data, size);
  Universe universe;
  ReadLists(input, universe);
  kelda_fuzz::Check(universe.lookup.Prepare(universe.data), "the lookup prepares");
  ReadConditions(input, universe);
  ReadRules(input, universe);
  kelda::RuleSetMatcher matcher;
  matcher.Prepare(universe.ruleSet, universe.lookup);

  for (int e = 0; e < 16 && input.remaining() > 0; ++e) {
    const FieldRecord episode = ReadEpisode(input);
    FieldRecord pruned = episode;
    kelda::EvaluationContext prunedContext;
    matcher.AppendMatches(pruned, prunedContext);
    FieldRecord full = episode;
    kelda::EvaluationContext fullContext;
    kelda::AppendMatchesOfEveryRule(universe.lookup, universe.ruleSet, full, fullContext);
    const std::string expected = Outcome(full, fullContext);
    const std::string seen = Outcome(pruned, prunedContext);
    kelda_fuzz::Check(seen == expected, "pruned matching equals matching every rule",
                      "pruned:\n" + seen + "\nevery rule:\n" + expected);
  }
  return 0;
}
