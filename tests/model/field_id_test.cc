/*
 * Checks that field ids and field names lead to the same things, first in the name lookup and then
 * inside records. The lookup tests go from id to name and back, then try near misses, with a plain
 * search through the name table as the reference answer. The record tests condense one value field
 * and one list field into a short text through Seen, which also compares the routes by id, by name
 * and through the ordered copies. That text must stay the same after every kind of copy and move,
 * and after growth of a vector of records.
 */
#include "model/field_id.h"

#include <algorithm>
#include <iterator>
#include <memory_resource>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "model/call_arena.h"
#include "model/field_names.h"
#include "model/field_record.h"
#include "model/field_tables.h"

namespace kelda {
namespace {

TEST(FieldId, EveryKnownNameAndNoOtherResolves) {
  for (size_t i = 0; i < kFieldIdCount; ++i) {
    const auto id = static_cast<FieldId>(i);
    FieldId found = FieldId::kId;
    ASSERT_TRUE(FindFieldId(FieldName(id), &found)) << FieldName(id);
    EXPECT_EQ(found, id);
  }
  // Every name the response writes by type and every name the code names.
  for (std::string_view name : {"ADMIMETH", "Age", "Diagnosis", "ServiceLine", "TRETSPEF",
                                "Loopback3", "SpellId", "GateTriggerPos", "PROCODET"}) {
    FieldId found = FieldId::kId;
    EXPECT_TRUE(FindFieldId(name, &found)) << name;
    EXPECT_EQ(FieldName(found), name);
  }
  // Near misses: another case, a prefix, an extra character, a neighbouring number. The name with
  // a NUL is given its length, 3, because a view made from the bare literal would end at the NUL
  // and spell the known "Id".
  const std::string_view unknown[] = {
      "",         "age",          "AGE",          "Ag",
      "Agee",     "DiagnosisOld", "ProcedureOld", "Id ",
      "Loopback", "Loopback4",    "ServiceLines", std::string_view("Id\0", 3),
      "\xff"};
  for (std::string_view name : unknown) {
    FieldId found = FieldId::kId;
    EXPECT_FALSE(FindFieldId(name, &found)) << name;
  }
  // A known name with any one byte changed, also one its slot does not tell
  // apart, is another name: unknown, or the known one it now spells.
  for (std::string_view known : kFieldNames) {
    for (size_t at = 0; at < known.size(); ++at) {
      // The flips change the lowest bit, the case bit of an ASCII letter, and the top bit, which
      // takes an ASCII byte out of the ASCII range.
      for (const char flip : {'\x01', '\x20', '\x80'}) {
        std::string changed(known);
        changed[at] = static_cast<char>(changed[at] ^ flip);
        // A changed name can be a known one again: flipping the lowest bit of the last byte turns
        // "Loopback2" into "Loopback3". The linear search decides what to expect without using the
        // lookup under test.
        const bool spellsKnown = std::find(std::begin(kFieldNames), std::end(kFieldNames),
                                           changed) != std::end(kFieldNames);
        FieldId found = FieldId::kId;
        const bool resolved = FindFieldId(changed, &found);
        EXPECT_EQ(resolved, spellsKnown) << known << " at " << at;
        if (resolved) {
          EXPECT_EQ(FieldName(found), changed);
        }
      }
    }
  }
}

TEST(FieldId, EveryTypedFieldHasAnId) {
  // The response writer reaches typed fields by id.
  const char* const typed[] = {"ADMIMETH", "ATTENDED",    "Age",          "CLASSPAT",
                               "DGVP",     "Diagnosis",   "DominantNpoc", "DominantServiceLine",
                               "Id",       "Loopback1",   "Loopback2",    "Loopback3",
                               "MAINSPEF", "PROCODET",    "Procedure",    "REFSOURC",
                               "SEX",      "ServiceLine", "TRETSPEF"};
  for (const char* name : typed) {
    // Stops at a name that the type table does not know, so that the id check below speaks only of
    // typed fields.
    ASSERT_NE(FieldTypeOf(name), FieldType::None) << name;
    FieldId id;
    EXPECT_TRUE(FindFieldId(name, &id)) << name;
  }
}

// What a record reports for one known value field and one known list field,
// reached by id, by name and in the record's ordered copies: all must agree.
std::string Seen(const FieldRecord& record) {
  const FieldValue* byId = record.FindValue(FieldId::kDgvp);
  const FieldValue* byName = record.FindValue("DGVP");
  const FieldRecord::ValueMap values = record.AllValues();
  const auto inMap = values.find("DGVP");
  const bool mappedAgrees =
      inMap == values.end() ? byId == nullptr : byId != nullptr && *byId == inMap->second;
  const FieldList* listById = record.FindList(FieldId::kServiceLine);
  const FieldList* listByName = record.FindList("ServiceLine");
  const FieldRecord::ListMap lists = record.AllLists();
  const auto listInMap = lists.find("ServiceLine");
  const bool listMappedAgrees = listInMap == lists.end()
                                    ? listById == nullptr
                                    : listById != nullptr && *listById == listInMap->second;
  // Id and name must give the very same object, hence the pointer comparison. The maps hold
  // copies, so those were compared by content, with absence having to match on both sides.
  if (byId != byName || !mappedAgrees || listById != listByName || !listMappedAgrees) {
    return "id, name and map disagree";
  }
  // The text is the value, a bar and the list's length, with "-" for an absent field: "K401|1" is
  // the value K401 and a list of one item.
  std::string seen = byId == nullptr ? "-" : std::string(*byId);
  seen += listById == nullptr ? "|-" : "|" + std::to_string(listById->size());
  return seen;
}

TEST(FieldRecord, IdsAndNamesReachTheSameFieldsThroughCopiesAndMoves) {
  CallArena arena;
  CallArena otherArena;
  FieldRecord original(&arena);
  original.SetValue("DGVP", "K401");                     // created by name, found by id
  original.AppendToList(FieldId::kServiceLine, "SL01");  // created by id, found by name
  original.SetValue("Unknown", "x");
  ASSERT_EQ(Seen(original), "K401|1");

  struct Case {
    const char* name;
    // The lambdas capture nothing, so they convert to this plain function pointer. Cases that need
    // a second memory take it from `other`.
    FieldRecord (*make)(FieldRecord& source, std::pmr::memory_resource* other);
  };
  const Case cases[] = {
      {"copy", [](FieldRecord& r, std::pmr::memory_resource*) { return FieldRecord(r); }},
      {"copy into other memory",
       [](FieldRecord& r, std::pmr::memory_resource* m) { return FieldRecord(r, m); }},
      {"move into other memory",
       [](FieldRecord& r, std::pmr::memory_resource* m) {
         // A local copy is moved from, because `original` serves all the cases and is compared
         // again after each.
         FieldRecord source(r);
         return FieldRecord(std::move(source), m);
       }},
      {"move",
       [](FieldRecord& r, std::pmr::memory_resource*) {
         FieldRecord source(r);
         FieldRecord moved(std::move(source));
         return moved;
       }},
      {"copy assigned",
       [](FieldRecord& r, std::pmr::memory_resource* m) {
         FieldRecord target(m);
         // The target starts with a value of its own, so the assignment has to replace it; "old"
         // showing up in Seen would fail the case.
         target.SetValue("DGVP", "old");
         target = r;
         return target;
       }},
      {"move assigned across memories",
       [](FieldRecord& r, std::pmr::memory_resource* m) {
         FieldRecord source(r);
         FieldRecord target(m);
         // If the old list were merged instead of replaced, Seen would end in "|2".
         target.AppendToList("ServiceLine", "old");
         target = std::move(source);
         return target;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FieldRecord made = c.make(original, &otherArena);
    EXPECT_EQ(Seen(made), "K401|1");
    // The copy's index is its own: changing it leaves the original alone.
    made.TakeValue(FieldId::kDgvp) = "changed";
    made.TakeList(FieldId::kServiceLine).emplace_back("SL02");
    EXPECT_EQ(Seen(made), "changed|2");
    EXPECT_EQ(Seen(original), "K401|1");
  }

  // Records moved while a vector grows keep their fields reachable by id.
  std::pmr::vector<FieldRecord> episodes(&arena);
  // Nothing is reserved, so the vector reallocates several times on the way to 40 records and
  // relocates the ones already filled.
  for (int i = 0; i < 40; ++i) {
    episodes.emplace_back().SetValue(FieldId::kDgvp, std::to_string(i));
  }
  // Each record holds its own number and no list, so record 7 must read "7|-"; a mixed-up index
  // would show another number.
  for (int i = 0; i < 40; ++i)
    EXPECT_EQ(Seen(episodes[static_cast<size_t>(i)]), std::to_string(i) + "|-");
}

}  // namespace
}  // namespace kelda
