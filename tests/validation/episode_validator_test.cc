/*
 * Exercises the validator as rules are added and then run over a record. A rule ties a field to a
 * list of valid codes and says whether blanks are allowed. The field's type decides whether a
 * single value or a list is looked up, and a field without a type is not checked at all. Faults
 * are appended to the record's errors in rule order, and Validate returns false if there are any.
 */
#include "validation/episode_validator.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/field_record_builder.h"
#include "support/record_dump.h"
#include "validation/validation_test_data.h"

namespace kelda {
namespace {

using kelda_test::ErrorsText;

// Holds the arguments of one AddRule call in order, so that each case can build its own validator.
struct RuleRow {
  const char* field;
  const char* list;
  bool allowBlank;
};

TEST(EpisodeValidator, AddRuleNeedsTheListAndFixesTheFieldType) {
  ReferenceData data;
  testing_data::FillValidationLists(data);
  EpisodeValidator validator(data);

  EXPECT_TRUE(validator.AddRule("SEX", "SEX", false));
  EXPECT_TRUE(validator.AddRule("Procedure", "OPCS", true));
  // The list exists, so the rule is accepted, but "sex" in lower case matches no typed field and
  // gets type None.
  EXPECT_TRUE(validator.AddRule("sex", "SEX", false));
  // List names are case-sensitive too. The refused call adds nothing, which is why three rules
  // remain.
  EXPECT_FALSE(validator.AddRule("SEX", "Sex", false));

  const std::vector<ValidationRule>& rules = validator.rules();
  ASSERT_EQ(rules.size(), 3u);
  EXPECT_EQ(rules[0].fieldName, "SEX");
  // The rule points at the list inside `data` and holds no copy, so `data` must outlive the
  // validator.
  EXPECT_EQ(rules[0].validCodes, &data.validationLists["SEX"]);
  EXPECT_FALSE(rules[0].allowBlank);
  EXPECT_EQ(rules[0].fieldType, FieldType::String);
  EXPECT_EQ(rules[1].fieldType, FieldType::StringArray);
  EXPECT_TRUE(rules[1].allowBlank);
  EXPECT_EQ(rules[2].fieldType, FieldType::None);
}

TEST(EpisodeValidator, ReportsEachFaultWithCodeValueAndIndex) {
  ReferenceData data;
  testing_data::FillValidationLists(data);
  struct Case {
    const char* name;
    RuleRow rule;
    FieldRecord::ValueMap values;
    FieldRecord::ListMap lists;
    const char* errors;
  };
  // Blanks behave differently by shape. A single blank value gives code 2, but a blank list item
  // that is not allowed is looked up like any code and gives code 3 at its index. An absent list
  // gives code 2 at index 0, while an empty one passes because it has no items to check. A value
  // stored in the wrong shape counts as absent: SEX given as a list is reported as missing.
  const Case cases[] = {
      {"valid single", {"SEX", "SEX", false}, {{"SEX", "1"}}, {}, ""},
      {"invalid single", {"SEX", "SEX", false}, {{"SEX", "3"}}, {}, "SEX 3 '3' [] episode"},
      {"invalid even when blank allowed",
       {"SEX", "SEX", true},
       {{"SEX", "3"}},
       {},
       "SEX 3 '3' [] episode"},
      {"absent single", {"SEX", "SEX", false}, {}, {}, "SEX 2 '' [] episode"},
      {"empty single", {"SEX", "SEX", false}, {{"SEX", ""}}, {}, "SEX 2 '' [] episode"},
      {"empty single, blank allowed", {"SEX", "SEX", true}, {{"SEX", ""}}, {}, ""},
      {"absent single, blank allowed", {"SEX", "SEX", true}, {}, {}, ""},
      {"single field given as a list",
       {"SEX", "SEX", false},
       {},
       {{"SEX", {"1"}}},
       "SEX 2 '' [] episode"},
      {"letter case differs",
       {"Procedure", "OPCS", true},
       {},
       {{"Procedure", {"k401"}}},
       "Procedure 3 'k401' [0] episode"},
      {"blank passed over in a list",
       {"Procedure", "OPCS", true},
       {},
       {{"Procedure", {"K401", "", "X999"}}},
       "Procedure 3 'X999' [2] episode"},
      {"blank looked up when not allowed",
       {"Procedure", "OPCS", false},
       {},
       {{"Procedure", {"K401", "", "X999"}}},
       "Procedure 3 '' [1] episode; Procedure 3 'X999' [2] episode"},
      {"absent list", {"Procedure", "OPCS", false}, {}, {}, "Procedure 2 '' [0] episode"},
      {"absent list, blank allowed", {"Procedure", "OPCS", true}, {}, {}, ""},
      {"empty list", {"Procedure", "OPCS", false}, {}, {{"Procedure", {}}}, ""},
      {"list field given as a single value",
       {"Procedure", "OPCS", false},
       {{"Procedure", "K401"}},
       {},
       "Procedure 2 '' [0] episode"},
      {"field without a type", {"SpellId", "SEX", false}, {{"SpellId", "zzz"}}, {}, ""},
      {"field without a type, absent", {"Spellid", "SEX", false}, {}, {}, ""},
  };
  for (const Case& c : cases) {
    EpisodeValidator validator(data);
    ASSERT_TRUE(validator.AddRule(c.rule.field, c.rule.list, c.rule.allowBlank)) << c.name;
    FieldRecord episode = testing::MakeRecord(c.values, c.lists);

    const bool ok = validator.Validate(episode);

    EXPECT_EQ(ErrorsText(episode.errors), c.errors) << c.name;
    EXPECT_EQ(ok, episode.errors.empty()) << c.name;
    // Validate must not add the fields it looks up, so both maps have to equal the input even when
    // a field was absent.
    EXPECT_EQ(episode.AllValues(), c.values) << c.name << ": no field is created";
    EXPECT_EQ(episode.AllLists(), c.lists) << c.name << ": no list is created";
  }
}

TEST(EpisodeValidator, RunsEveryRuleInOrder) {
  ReferenceData data;
  testing_data::FillValidationLists(data);
  EpisodeValidator validator(data);
  validator.AddRule("TRETSPEF", "TRETSPEF", false);
  validator.AddRule("Diagnosis", "ICD", false);
  validator.AddRule("SEX", "SEX", false);
  FieldRecord episode;
  episode.SetValue("TRETSPEF", "999");
  // I10 is in the list, so only indexes 0 and 2 are reported. One bad item does not end the list,
  // and a failed rule does not stop the next: SEX, never set, is still reported last.
  episode.SetList("Diagnosis", {"BAD1", "I10", "BAD2"});

  EXPECT_FALSE(validator.Validate(episode));
  EXPECT_EQ(ErrorsText(episode.errors),
            "TRETSPEF 3 '999' [] episode; Diagnosis 3 'BAD1' [0] episode; "
            "Diagnosis 3 'BAD2' [2] episode; SEX 2 '' [] episode");
}

// Even an empty record passes, since a field is required only through a rule.
TEST(EpisodeValidator, WithoutRulesAcceptsAnything) {
  ReferenceData data;
  EpisodeValidator validator(data);
  FieldRecord episode;
  EXPECT_TRUE(validator.Validate(episode));
  EXPECT_TRUE(episode.errors.empty());
}

}  // namespace
}  // namespace kelda
