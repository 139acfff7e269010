#ifndef KELDA_TESTS_RULES_LOOKUP_TEST_SUPPORT_H_
#define KELDA_TESTS_RULES_LOOKUP_TEST_SUPPORT_H_

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "model/field_record.h"
#include "refdata/reference_data.h"
#include "rules/code_to_group_lookup.h"

namespace kelda::testing {

// Reference data shared by the rule tests (built once, read-only):
//   "Approach" A1 A2, "Site" S1 S2 S3 (the related codes, ranks -1);
//   "Codes"  X:1 Y:2 Z:-1 and the empty code "" : 7 absent;
//   "Nest"   M:1 N:1 A1:2 S1:3 S2:4 X:9;
//   "Chain"  D:1 S2:2 S3:3 A1:4;
//   "Empty"  rank of "" is 5;   "NestLow" M:1 A1:0 S1:-1;
//   "OnlyA1", "OnlyS2", "OnlyX" that one code with rank 1.
const ReferenceData& TestData();
const CodeList* List(const char* name);  // null for nullptr
const CodeToGroupLookup& TestLookup();

// Builds an episode: EpisodeBuilder().Value("SEX", "1").List("Diagnosis", {"X"}).
class EpisodeBuilder {
 public:
  EpisodeBuilder& Value(const std::string& name, const std::string& value) {
    record_.SetValue(name, value);
    return *this;
  }
  EpisodeBuilder& List(const std::string& name, const std::vector<std::string>& values) {
    record_.SetList(name, values);
    return *this;
  }
  operator FieldRecord() const { return record_; }  // NOLINT: builder

 private:
  FieldRecord record_;
};

// One condition; `list` names a list of TestData() or is null.
RuleCondition Cond(ConditionType type, const std::string& dataItem, const char* list,
                   int32_t first = 1, int32_t last = 100, int16_t threshold = 0);

// "field: text" of each error, checking that each is a free-text error.
std::vector<std::string> ErrorTexts(const FieldRecord& record);

// One row of a condition table. `taken` names the fields that evaluation must
// have created as ""; nothing else in the episode may change except `errors`.
struct ConditionCase {
  const char* name;
  FieldRecord episode;
  ConditionList conditions;
  bool holds;
  std::vector<std::string> errors;
  std::vector<std::string> taken;
};

void ExpectConditionCases(const std::vector<ConditionCase>& cases);

}  // namespace kelda::testing

#endif  // KELDA_TESTS_RULES_LOOKUP_TEST_SUPPORT_H_
