/*
 * Gives the rule tests one fixed set of code lists, one lookup prepared from it, and a runner for
 * tables of cases. Conditions built here point into the shared lists instead of owning them, so
 * the data is created on first use and kept until the process ends. The runner evaluates each row
 * with the shared lookup and then compares the result, the errors and the whole content of the
 * episode.
 */
#include "rules/lookup_test_support.h"

#include <gtest/gtest.h>

namespace kelda::testing {

const ReferenceData& TestData() {
  // Never deleted, so list pointers held by conditions stay valid even during shutdown. A static
  // local is initialized once, also when threads race to it.
  static const ReferenceData* data = [] {
    auto* d = new ReferenceData;
    d->codeLists["Approach"] = {{"A1", -1}, {"A2", -1}};
    d->codeLists["Site"] = {{"S1", -1}, {"S2", -1}, {"S3", -1}};
    d->codeLists["Codes"] = {{"X", 1}, {"Y", 2}, {"Z", -1}};
    d->codeLists["Nest"] = {{"M", 1}, {"N", 1}, {"A1", 2}, {"S1", 3}, {"S2", 4}, {"X", 9}};
    d->codeLists["Chain"] = {{"D", 1}, {"S2", 2}, {"S3", 3}, {"A1", 4}};
    d->codeLists["Empty"] = {{"", 5}};
    d->codeLists["NestLow"] = {{"M", 1}, {"A1", 0}, {"S1", -1}};
    d->codeLists["OnlyA1"] = {{"A1", 1}};
    d->codeLists["OnlyS2"] = {{"S2", 1}};
    d->codeLists["OnlyX"] = {{"X", 1}};
    return d;
  }();
  return *data;
}

const CodeList* List(const char* name) {
  if (name == nullptr) return nullptr;
  return &TestData().codeLists.at(name);
}

const CodeToGroupLookup& TestLookup() {
  static const CodeToGroupLookup* lookup = [] {
    auto* l = new CodeToGroupLookup;
    EXPECT_TRUE(l->Prepare(TestData()));
    return l;
  }();
  return *lookup;
}

RuleCondition Cond(ConditionType type, const std::string& dataItem, const char* list, int32_t first,
                   int32_t last, int16_t threshold) {
  RuleCondition condition;
  condition.type = type;
  condition.dataItem = dataItem;
  condition.list = List(list);
  condition.firstPosition = first;
  condition.lastPosition = last;
  condition.threshold = threshold;
  return condition;
}

std::vector<std::string> ErrorTexts(const FieldRecord& record) {
  std::vector<std::string> texts;
  for (const FieldError& error : record.errors) {
    EXPECT_EQ(error.code, kFreeTextCode);
    EXPECT_EQ(error.index, "");
    EXPECT_EQ(error.section, ErrorSection::Episode);
    texts.emplace_back(error.field + ": " + error.text);
  }
  return texts;
}

void ExpectConditionCases(const std::vector<ConditionCase>& cases) {
  for (const ConditionCase& row : cases) {
    SCOPED_TRACE(row.name);
    // Evaluation may change the episode, so it gets a copy and row.episode remains the state to
    // compare with.
    FieldRecord episode = row.episode;
    EvaluationContext context;
    EXPECT_EQ(TestLookup().Evaluate(episode, &row.conditions, context), row.holds);
    // A stopped evaluation fails the row; tests that expect a stop have to call Evaluate
    // themselves.
    EXPECT_FALSE(context.stopped());
    EXPECT_EQ(ErrorTexts(episode), row.errors);
    FieldRecord::ValueMap values = row.episode.AllValues();
    // Adds each taken name with an empty value but leaves a value that already exists alone.
    for (const std::string& name : row.taken) values.try_emplace(std::pmr::string(name));
    EXPECT_EQ(episode.AllValues(), values);
    EXPECT_EQ(episode.AllLists(), row.episode.AllLists());
  }
}

}  // namespace kelda::testing
