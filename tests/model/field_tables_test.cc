/*
 * Checks the fixed tables that give a field its type and, for a mode, its attributes. Type lookups
 * are tried with exact names and with near misses such as another case, a trailing blank or a
 * prefix, which must yield None. Attribute lists are flattened to text by Dump, so one comparison
 * covers names, values and order.
 */
#include "model/field_tables.h"

#include <string>

#include <gtest/gtest.h>

namespace kelda {
namespace {

TEST(FieldTables, TypesAreExactAndCaseSensitive) {
  const struct {
    const char* name;
    FieldType type;
  } cases[] = {
      {"ServiceLine", FieldType::StringArray},
      {"Diagnosis", FieldType::StringArray},
      {"Procedure", FieldType::StringArray},
      {"DominantServiceLine", FieldType::String},
      {"DominantNpoc", FieldType::String},
      {"DGVP", FieldType::String},
      {"Loopback1", FieldType::String},
      {"Loopback2", FieldType::String},
      {"Loopback3", FieldType::String},
      {"Id", FieldType::String},
      {"Age", FieldType::String},
      {"SEX", FieldType::String},
      {"CLASSPAT", FieldType::String},
      {"ADMIMETH", FieldType::String},
      {"MAINSPEF", FieldType::String},
      {"TRETSPEF", FieldType::String},
      {"PROCODET", FieldType::String},
      {"ATTENDED", FieldType::String},
      {"REFSOURC", FieldType::String},
      {"SpellId", FieldType::None},
      {"sex", FieldType::None},
      {"Diagnosis ", FieldType::None},
      {"ProcedureOld", FieldType::None},
      {"", FieldType::None},
      {"Loopback4", FieldType::None},
      {"I", FieldType::None},
  };
  for (const auto& c : cases) EXPECT_EQ(FieldTypeOf(c.name), c.type) << c.name;
}

// Joins the entries as name=value; in table order, so an empty list gives an empty text.
std::string Dump(AttributeList list) {
  std::string text;
  for (size_t i = 0; i < list.size; ++i) {
    text += std::string(list.items[i].name) + "=" + list.items[i].value + ";";
  }
  return text;
}

// The answer depends on the mode: Diagnosis carries required and requiredLimit under APC but not
// under NAC. As each expected text is the complete list, an entry merged in from another list
// would fail the comparison.
TEST(FieldTables, ModeAttributesReplaceTheGeneralList) {
  EXPECT_EQ(
      Dump(FieldAttributesFor("APC", "Diagnosis")),
      "required=true;requiredLimit=1;uppercase=true;persistOnCopy=true;persistOnCopyLimit=1;");
  EXPECT_EQ(Dump(FieldAttributesFor("NAC", "Diagnosis")),
            "uppercase=true;persistOnCopy=true;persistOnCopyLimit=1;");
  EXPECT_EQ(Dump(FieldAttributesFor("NAC", "Procedure")), "uppercase=true;");
  EXPECT_EQ(Dump(FieldAttributesFor("APC", "REFSOURC")), "required=true;default=05;");
  EXPECT_EQ(Dump(FieldAttributesFor("APC", "CLASSPAT")),
            "required=true;default=1;persistOnCopy=true;");
  // A field name in another case and a field without attributes both give an empty list.
  EXPECT_EQ(Dump(FieldAttributesFor("APC", "sex")), "");
  EXPECT_EQ(Dump(FieldAttributesFor("APC", "ServiceLine")), "");
}

}  // namespace
}  // namespace kelda
