/*
 * Tests the two mappings that run on a grouped record: one writes the NPoC of the dominant service
 * line, the other turns internal service lines into output codes and sorts the finished list. Each
 * needs Prepare with reference data first; until then, and again after Reset, its methods return
 * false and leave the record alone. Small tables cover the single cases, and a randomised test
 * compares the finished list with std::sort over lists of many lengths.
 */
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory_resource>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "modes/npoc_mapping.h"
#include "modes/output_code_mapping.h"

namespace kelda {
namespace {

TEST(NpocMapping, WritesTheNpocOfTheDominantServiceLine) {
  ReferenceData data;
  data.npocByServiceLine = {{"SL01", "NP01"}, {"", "NPBLANK"}};
  NpocMapping mapping;
  mapping.Prepare(data);
  struct Case {
    const char* dominant;  // null: absent
    const char* suppliedNpoc;
    const char* npoc;  // "-": absent
  };
  // A line with an entry overwrites a supplied NPoC. One without an entry, like SL02, keeps OLD or
  // leaves the field absent, and sl01 misses because case counts.
  const Case cases[] = {
      {"SL01", nullptr, "NP01"}, {"SL01", "OLD", "NP01"}, {"SL02", nullptr, "-"},
      {"SL02", "OLD", "OLD"},    {"sl01", nullptr, "-"},  {nullptr, nullptr, "NPBLANK"},
  };
  for (const Case& c : cases) {
    FieldRecord record;
    if (c.dominant != nullptr) record.SetValue("DominantServiceLine", c.dominant);
    if (c.suppliedNpoc != nullptr) record.SetValue("DominantNpoc", c.suppliedNpoc);
    EXPECT_TRUE(mapping.SetDominantNpoc(record));
    const FieldValue* npoc = record.FindValue("DominantNpoc");
    EXPECT_EQ(npoc == nullptr ? "-" : *npoc, c.npoc) << (c.dominant ? c.dominant : "(absent)");
    // The mapping takes the dominant field, so it exists afterwards even if it was absent before;
    // at() would throw otherwise.
    EXPECT_EQ(record.AllValues().at("DominantServiceLine"), c.dominant ? c.dominant : "");
  }
}

TEST(NpocMapping, DoesNothingUnprepared) {
  ReferenceData data;
  data.npocByServiceLine = {{"", "NPBLANK"}};
  NpocMapping mapping;
  FieldRecord record;
  EXPECT_FALSE(mapping.SetDominantNpoc(record));
  mapping.Prepare(data);
  // Reset has to bring back the unprepared state, so the same call must fail once more.
  mapping.Reset();
  EXPECT_FALSE(mapping.SetDominantNpoc(record));
  // Neither refused call may create a field, not even an empty dominant one.
  EXPECT_TRUE(record.AllValues().empty());
}

TEST(OutputCodeMapping, MapsTheDominantServiceLine) {
  ReferenceData data;
  data.outputCodeByServiceLine = {{"SL01", "OUT1"}};
  OutputCodeMapping mapping;
  mapping.Prepare(data);
  FieldRecord mapped, unmapped, absent;
  mapped.SetValue("DominantServiceLine", "SL01");
  unmapped.SetValue("DominantServiceLine", "SL02");
  // True means that the mapping was prepared, not that a code was found: the unmapped and the
  // absent line return it as well.
  EXPECT_TRUE(mapping.MapDominantServiceLine(mapped));
  EXPECT_TRUE(mapping.MapDominantServiceLine(unmapped));
  EXPECT_TRUE(mapping.MapDominantServiceLine(absent));
  EXPECT_EQ(mapped.AllValues().at("DominantServiceLine"), "OUT1");
  EXPECT_EQ(unmapped.AllValues().at("DominantServiceLine"), "SL02");
  EXPECT_EQ(absent.AllValues().at("DominantServiceLine"), "");
}

TEST(OutputCodeMapping, FinishedListIsConvertedAndSortedByByte) {
  ReferenceData data;
  data.outputCodeByServiceLine = {{"SL01", "A10"}, {"SL02", "ABC"}, {"SL03", "A10"}};
  OutputCodeMapping mapping;
  mapping.Prepare(data);
  struct Case {
    std::vector<std::string> serviceLines;
    std::vector<std::string> finished;
  };
  // Conversion comes before sorting. In the first case the codes become A2, A10, AB, ABC and sort
  // to A10, A2, AB, ABC; sorting first would have left A2 ahead of A10. The third case needs
  // unsigned bytes, as 0xC3 must come after 'z'.
  const Case cases[] = {
      {{"A2", "SL01", "AB", "SL02"}, {"A10", "A2", "AB", "ABC"}},
      {{"SL03", "Z", "SL01", "SL03"}, {"A10", "A10", "A10", "Z"}},
      {{"\xC3\xA9", "z", "B", "a"}, {"B", "a", "z", "\xC3\xA9"}},
      {{"SL02", "", "sl01"}, {"", "ABC", "sl01"}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    FieldRecord episode;
    episode.SetList("ServiceLine", c.serviceLines);
    EXPECT_TRUE(mapping.FinishServiceLines(episode));
    EXPECT_EQ(episode.AllLists().at("ServiceLine"),
              kelda::FieldList(c.finished.begin(), c.finished.end()))
        << ::testing::PrintToString(c.serviceLines);
  }
}

// Lists of every length around the point where the sort changes method,
// with duplicates, prefixes, NUL bytes, bytes above 0x7F, codes alike in
// their first eight bytes and codes too long to be kept inside the string,
// in a record of a monotonic resource as while grouping: the order must be
// std::string's.
TEST(OutputCodeMapping, FinishedListMatchesStringOrderAtEveryLength) {
  ReferenceData data;
  data.outputCodeByServiceLine = {{"SL01", "A"}, {"SL02", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"}};
  OutputCodeMapping mapping;
  mapping.Prepare(data);
  // SL01 and SL02 are in here so that conversion takes part. SL02's output code and the entry
  // ending in 0 share 26 bytes, so they differ only at the very end. Strings with a NUL are given
  // their length, or they would be cut at it.
  const std::string alphabet[] = {"A",
                                  "AB",
                                  "A\xFF",
                                  "\x80",
                                  "SL01",
                                  "SL02",
                                  "",
                                  "Z9",
                                  "a",
                                  "ABCDEFGHIJKLMNOPQRSTUVWXYZ0",
                                  "OC0001",
                                  std::string("A\0", 2),
                                  std::string("AB\0C", 4)};
  // The fixed seed repeats the same lists on each run with the same standard library, so a failing
  // length can be reproduced.
  std::mt19937 random(20231224);
  std::uniform_int_distribution<size_t> pick(0, std::size(alphabet) - 1);
  std::vector<size_t> lengths;
  for (size_t length = 0; length <= 70; ++length) lengths.push_back(length);
  lengths.push_back(200);
  for (size_t length : lengths) {
    // Declared before the record, so that the memory is still there when the record is destroyed.
    std::pmr::monotonic_buffer_resource memory;
    FieldRecord episode{FieldRecord::allocator_type(&memory)};
    std::vector<std::string> expected;
    for (size_t i = 0; i < length; ++i) {
      std::string code = alphabet[pick(random)];
      episode.AppendToList(FieldId::kServiceLine, code);
      // Applies the two conversions by hand, so the expected list does not depend on the mapping
      // under test.
      if (code == "SL01") code = "A";
      if (code == "SL02") code = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
      expected.push_back(code);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_TRUE(mapping.FinishServiceLines(episode));
    // At length 0 nothing was appended, so this dereference relies on FinishServiceLines having
    // created the list.
    const FieldList& finished = *episode.FindList(FieldId::kServiceLine);
    EXPECT_EQ(std::vector<std::string>(finished.begin(), finished.end()), expected)
        << "length " << length;
  }
}

TEST(OutputCodeMapping, FinishingTakesTheList) {
  ReferenceData data;
  OutputCodeMapping mapping;
  mapping.Prepare(data);
  FieldRecord episode;
  // Empty reference data still counts as prepared. The episode has no list, and finishing creates
  // an empty one.
  EXPECT_TRUE(mapping.FinishServiceLines(episode));
  ASSERT_NE(episode.FindList("ServiceLine"), nullptr);
  EXPECT_TRUE(episode.FindList("ServiceLine")->empty());
}

TEST(OutputCodeMapping, DoesNothingUnprepared) {
  ReferenceData data;
  data.outputCodeByServiceLine = {{"SL01", "OUT1"}};
  OutputCodeMapping mapping;
  mapping.Prepare(data);
  mapping.Reset();
  FieldRecord episode;
  episode.SetValue("DominantServiceLine", "SL01");
  EXPECT_FALSE(mapping.MapDominantServiceLine(episode));
  EXPECT_FALSE(mapping.FinishServiceLines(episode));
  EXPECT_EQ(episode.AllValues().at("DominantServiceLine"), "SL01");
  // Unlike the prepared case above, a refused call must not create the list.
  EXPECT_EQ(episode.FindList("ServiceLine"), nullptr);
}

}  // namespace
}  // namespace kelda
