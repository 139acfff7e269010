/*
 * Pins down how a record stores and finds its fields. Find calls only look, while Take calls
 * create a missing field and return a reference to it. Single and list fields live in separate
 * name spaces, and names compare byte for byte. The later tests add enough fields to make the
 * record index its names, then check that lookups, addresses and copies still hold. AllValues and
 * AllLists serve throughout as the full picture of what a record contains.
 */
#include "model/field_record.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kelda {
namespace {

using Lists = FieldRecord::ListMap;
using Values = FieldRecord::ValueMap;

TEST(FieldRecord, FindNeverCreatesTakeCreatesAnEntryThatStays) {
  FieldRecord record;
  EXPECT_EQ(record.FindValue("DGVP"), nullptr);
  EXPECT_EQ(record.FindList("Procedure"), nullptr);
  EXPECT_EQ(record.FindList("Procedure", "Old"), nullptr);
  EXPECT_TRUE(record.AllValues().empty());
  EXPECT_TRUE(record.AllLists().empty());

  // Taking a missing field inserts it empty, and it stays even though nothing is assigned to it.
  EXPECT_EQ(record.TakeValue("DGVP"), "");
  EXPECT_TRUE(record.TakeList("Procedure").empty());
  EXPECT_EQ(record.AllValues(), (Values{{"DGVP", ""}}));
  EXPECT_EQ(record.AllLists(), (Lists{{"Procedure", {}}}));
  // Only single fields are counted; the Procedure list made above does not add to the number.
  EXPECT_EQ(record.valueCount(), 1u);

  // A present field is taken as it is.
  record.SetValue("DGVP", "K401");
  EXPECT_EQ(record.TakeValue("DGVP"), "K401");
  // TakeValue returns a reference into the record, so assigning to it changes the stored field.
  record.TakeValue("DGVP") = "A011";
  EXPECT_EQ(*record.FindValue("DGVP"), "A011");
}

TEST(FieldRecord, SingleAndListFieldsOfOneNameAreApart) {
  FieldRecord record;
  record.SetValue("Diagnosis", "given as text");
  record.AppendToList("Diagnosis", "I10");
  record.AppendToList("Diagnosis", "J181");
  record.SetValue("Diagnosis", "overwritten");
  EXPECT_EQ(record.AllValues(), (Values{{"Diagnosis", "overwritten"}}));
  EXPECT_EQ(record.AllLists(), (Lists{{"Diagnosis", {"I10", "J181"}}}));
  // SetList replaces the whole list, so I10 and J181 are gone, whereas AppendToList above added to
  // it.
  record.SetList("Diagnosis", {"Z"});
  EXPECT_EQ(*record.FindList("Diagnosis"), kelda::FieldList{"Z"});
}

TEST(FieldRecord, NamesAreExactAndOrderedByByte) {
  FieldRecord record;
  // The names go in out of order, so the order checked below has to come from AllValues.
  for (const char* name : {"b", "B", "a\xff", "a", "ab", "a\x01"}) record.SetValue(name, name);
  std::vector<std::string> order;
  for (const auto& entry : record.AllValues()) order.emplace_back(entry.first);
  // Bytes compare as unsigned: 0xFF sorts after 'b' (0x62), which puts "ab" before "a\xff". With
  // signed characters 0xFF would be negative and come first.
  EXPECT_EQ(order, (std::vector<std::string>{"B", "a", "a\x01", "ab", "a\xff", "b"}));
  EXPECT_EQ(record.FindValue("A"), nullptr);
  EXPECT_EQ(record.FindValue("ab "), nullptr);
}

TEST(FieldRecord, ListFoundByNameAndSuffixIsExactlyTheJoinedName) {
  const struct {
    const char* name;
    std::vector<std::string> keys;  // list fields of the record
    const char* found;              // key whose list is found, or null
  } cases[] = {
      {"only the joined name", {"ProcedureOld"}, "ProcedureOld"},
      {"among neighbours",
       {"Procedure", "ProcedureA", "ProcedureO", "ProcedureOl", "ProcedureOld", "ProcedureOldX"},
       "ProcedureOld"},
      {"longer name only", {"ProcedureOldX", "ProcedureOlder"}, nullptr},
      {"other case", {"Procedureold", "procedureOld"}, nullptr},
      {"name alone", {"Procedure"}, nullptr},
      {"keys sorting after the prefix", {"ProcedurP", "Procedurf"}, nullptr},
  };
  // Alone, and among enough other lists that the record indexes their names.
  for (const int fillers : {0, 40}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (fillers > 0 ? ", many lists" : ""));
      FieldRecord record;
      for (int i = 0; i < fillers; ++i) record.SetList("Filler" + std::to_string(i), {});
      // Each list holds its own key as its single item, so the content of a found list tells which
      // key was hit.
      for (const std::string& key : c.keys) record.SetList(key, {key});
      const FieldList* found = record.FindList("Procedure", "Old");
      if (c.found == nullptr) {
        EXPECT_EQ(found, nullptr);
      } else {
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(*found, kelda::FieldList{c.found});
      }
    }
    FieldRecord record;
    for (int i = 0; i < fillers; ++i) record.SetList("Filler" + std::to_string(i), {});
    record.SetList("Loopback1", {"known"});  // a joined name that is a known field
    ASSERT_NE(record.FindList("Loopback", "1"), nullptr);
    EXPECT_EQ(*record.FindList("Loopback", "1"), kelda::FieldList{"known"});
    // Loopback2 is a known field too but was not set here, so the joined name must yield null and
    // not the list of its neighbour.
    EXPECT_EQ(record.FindList("Loopback", "2"), nullptr);
  }
}

TEST(FieldRecord, FieldsStayPutAndCopyWithTheirNamesWhileMoreAreAdded) {
  FieldRecord record;
  // These references are taken before the many additions below and used afterwards, which requires
  // that adding fields does not relocate existing ones.
  FieldValue& id = record.TakeValue("Id");
  FieldValue& own = record.TakeValue("OwnName");
  FieldList& codes = record.TakeList("Procedure");
  id = "E1";
  own = "kept";
  codes.emplace_back("A01");
  for (int i = 0; i < 100; ++i) {
    record.SetValue("Extra" + std::to_string(i), std::to_string(i));
    record.AppendToList("ExtraList" + std::to_string(i), std::to_string(i));
  }
  record.SetValue("DominantServiceLine", "SL");  // a known name among many
  record.SetValue("", "of the empty name");
  // Addresses are compared, not texts: a field that had been moved or created anew would have
  // another address.
  EXPECT_EQ(&record.TakeValue("Id"), &id);
  EXPECT_EQ(&record.TakeValue("OwnName"), &own);
  EXPECT_EQ(record.FindList("Procedure"), &codes);
  // Id, OwnName, 100 Extra fields, DominantServiceLine and the empty name make 104; the lists are
  // not counted.
  EXPECT_EQ(record.valueCount(), 104u);

  const FieldRecord copy(record);
  EXPECT_EQ(copy.AllValues(), record.AllValues());
  EXPECT_EQ(copy.AllLists(), record.AllLists());
  ASSERT_NE(copy.FindValue("OwnName"), nullptr);
  // The copy must own its fields; sharing this one would let a change in one record show in the
  // other.
  EXPECT_NE(copy.FindValue("OwnName"), &own);
  EXPECT_EQ(*copy.FindValue("Extra99"), "99");
  EXPECT_EQ(*copy.FindValue("DominantServiceLine"), "SL");
  EXPECT_EQ(*copy.FindValue(""), "of the empty name");
  EXPECT_EQ(copy.FindValue("Extra100"), nullptr);
  // Extra5 exists as a single field only, so the list lookup must miss it even with many names
  // indexed.
  EXPECT_EQ(copy.FindList("Extra5"), nullptr);
  EXPECT_EQ(*copy.FindList("ExtraList5"), kelda::FieldList{"5"});

  // Moved within its memory, the record keeps its fields where they are.
  FieldRecord moved(std::move(record));
  EXPECT_EQ(&moved.TakeValue("OwnName"), &own);
  EXPECT_EQ(moved.FindList("Procedure"), &codes);
  // TakeValue would quietly create Extra7 if the moved index had lost it; the count of 104 below
  // rules that out.
  EXPECT_EQ(&moved.TakeValue("Extra7"), moved.FindValue("Extra7"));
  EXPECT_EQ(moved.valueCount(), 104u);
}

}  // namespace
}  // namespace kelda
