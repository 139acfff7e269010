#include "refdata/flat_code_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace kelda {
namespace {

using std::string_literals::operator""s;

// Assignments made in order with operator[], then lookups with the rank
// expected (nullopt-like: `present` false when the code must be absent).
struct Probe {
  std::string code;
  bool present;
  int32_t rank;
};
struct MapCase {
  const char* name;
  std::vector<std::pair<std::string, int32_t>> assignments;
  std::vector<Probe> probes;
  size_t size;
};

TEST(FlatCodeMap, AssignmentsAndLookupsCompareExactBytes) {
  const MapCase cases[] = {
      {"empty table", {}, {{"A", false, 0}, {"", false, 0}}, 0},
      {"later row replaces the rank", {{"K401", 5}, {"K401", 9}}, {{"K401", true, 9}}, 1},
      {"empty code is a code", {{"", 7}}, {{"", true, 7}, {" ", false, 0}}, 1},
      {"one byte differs",
       {{"K401", 1}, {"K402", 2}},
       {{"K401", true, 1}, {"K402", true, 2}, {"K403", false, 0}, {"L401", false, 0}},
       2},
      {"prefix and extension are different codes",
       {{"K40", 1}, {"K401", 2}},
       {{"K40", true, 1}, {"K401", true, 2}, {"K4", false, 0}, {"K4012", false, 0}},
       2},
      {"case matters", {{"abc", 1}}, {{"abc", true, 1}, {"ABC", false, 0}, {"Abc", false, 0}}, 1},
      {"no trimming",
       {{" A", 1}, {"A ", 2}},
       {{"A", false, 0}, {" A", true, 1}, {"A ", true, 2}},
       2},
      {"embedded and trailing NUL bytes",
       {{"A"s, 1}, {"A\0"s, 2}, {"A\0B"s, 3}},
       {{"A"s, true, 1}, {"A\0"s, true, 2}, {"A\0B"s, true, 3}, {"A\0\0"s, false, 0}},
       3},
      {"long codes beyond a short-string buffer",
       {{std::string(40, 'x'), 1}, {std::string(40, 'x') + "y", 2}},
       {{std::string(40, 'x'), true, 1}, {std::string(39, 'x'), false, 0}},
       2},
      {"negative and extreme ranks",
       {{"a", -1}, {"b", INT32_MIN}, {"c", INT32_MAX}},
       {{"a", true, -1}, {"b", true, INT32_MIN}, {"c", true, INT32_MAX}},
       3},
  };
  for (const MapCase& c : cases) {
    FlatCodeMap map;
    for (const auto& [code, rank] : c.assignments) map[code] = rank;
    EXPECT_EQ(map.size(), c.size) << c.name;
    EXPECT_EQ(map.empty(), c.size == 0) << c.name;
    for (const Probe& probe : c.probes) {
      auto it = map.find(probe.code);
      ASSERT_EQ(it != map.end(), probe.present) << c.name << ": '" << probe.code << "'";
      EXPECT_EQ(map.count(probe.code), probe.present ? 1u : 0u) << c.name;
      if (probe.present) {
        EXPECT_EQ(it->first, probe.code) << c.name;
        EXPECT_EQ(it->second, probe.rank) << c.name;
        EXPECT_EQ(map.at(probe.code), probe.rank) << c.name;
      }
    }
  }
}

TEST(FlatCodeMap, InsertKeepsThePresentEntryAndAssignReplacesIt) {
  FlatCodeMap map{{"A", 1}, {"B", 2}, {"A", 3}};  // like insert: the first "A" stays
  EXPECT_EQ(map.size(), 2u);
  EXPECT_EQ(map.at("A"), 1);

  auto [it, inserted] = map.emplace("A", 4);
  EXPECT_FALSE(inserted);
  EXPECT_EQ(it->second, 1);
  EXPECT_TRUE(map.insert({"C", 5}).second);
  EXPECT_EQ(map.at("C"), 5);

  map.insert_or_assign(std::string("A"), 6);
  map.insert_or_assign(std::string("D"), 7);
  EXPECT_EQ(map.at("A"), 6);
  EXPECT_EQ(map.at("D"), 7);
  EXPECT_EQ(map["E"], 0);  // created
  EXPECT_EQ(map.size(), 5u);
  EXPECT_THROW(map.at("F"), std::out_of_range);
}

// A new code that is a view into the table's own codes is copied correctly
// even when adding it moves those codes.
TEST(FlatCodeTable, AddingAViewOfItsOwnCodesKeepsThemIntact) {
  const std::string alphabet = "abcdefghijklmnopqrstuvwxyz";
  FlatCodeSet set{alphabet};
  FlatCodeMap map{{alphabet, 26}};
  for (size_t length = 25; length > 0; --length) {
    EXPECT_TRUE(set.insert(std::string_view(*set.begin()).substr(0, length)).second);
    map[map.begin()->first.substr(0, length)] = static_cast<int32_t>(length);
  }
  ASSERT_EQ(set.size(), 26u);
  ASSERT_EQ(map.size(), 26u);
  for (size_t length = 1; length <= 26; ++length) {
    EXPECT_EQ(set.count(alphabet.substr(0, length)), 1u) << length;
    EXPECT_EQ(map.at(alphabet.substr(0, length)), static_cast<int32_t>(length));
  }
}

TEST(FlatCodeMap, LookupsTakeViewsAndPointersWithoutAString) {
  FlatCodeMap map{{"K401", 5}};
  const char text[] = "K4012";
  EXPECT_EQ(map.count(std::string_view(text, 4)), 1u);
  EXPECT_EQ(map.count(std::string_view(text, 5)), 0u);
  EXPECT_EQ(map.count("K401"), 1u);
  EXPECT_EQ(map.find(std::string("K401"))->second, 5);
}

TEST(FlatCodeMap, EqualityIgnoresOrderAndCopiesAreIndependent) {
  const FlatCodeMap a{{"A", 1}, {"B", 2}};
  FlatCodeMap b{{"B", 2}, {"A", 1}};
  EXPECT_EQ(a, b);
  b["A"] = 9;
  EXPECT_NE(a, b);
  EXPECT_NE(a, (FlatCodeMap{{"A", 1}}));
  EXPECT_NE(a, (FlatCodeMap{{"A", 1}, {"C", 2}}));

  FlatCodeMap copy = a;
  copy["Z"] = 3;
  EXPECT_EQ(a.size(), 2u);
  EXPECT_EQ(copy.count("A"), 1u);
  FlatCodeMap moved = std::move(copy);
  EXPECT_EQ(moved.at("Z"), 3);
  EXPECT_EQ(moved.at("B"), 2);
}

TEST(FlatCodeMap, ClearEmptiesAndTheTableIsReusable) {
  FlatCodeMap map;
  for (int i = 0; i < 100; ++i) map[std::to_string(i)] = i;
  map.clear();
  EXPECT_TRUE(map.empty());
  EXPECT_EQ(map.begin(), map.end());
  EXPECT_EQ(map.count("5"), 0u);
  map["5"] = 50;
  EXPECT_EQ(map.size(), 1u);
  EXPECT_EQ(map.at("5"), 50);
}

// Maps filled by dictionary ids answer exactly as maps filled by text: the
// same entries in the same order, later ranks replacing earlier ones. They
// keep no copy of their own, and a code added by text afterwards (as a tool
// or test may) leaves the codes the map had and the dictionary intact.
TEST(CodeDictionary, MapsFilledByIdAnswerAsMapsFilledByText) {
  const std::vector<std::pair<std::string, int32_t>> rows[] = {
      {{"K401", 1}, {"K402", 2}, {"K401", 7}, {"", 3}, {"A\0"s, 4}, {"A", 5}},
      {{"K402", -1}, {"Z", 9}, {std::string(40, 'x'), 8}},
      {},
  };
  CodeDictionary dictionary;
  std::vector<FlatCodeMap> byId(std::size(rows));
  std::vector<FlatCodeMap> byText(std::size(rows));
  for (size_t m = 0; m < std::size(rows); ++m) {
    for (const auto& [code, rank] : rows[m]) {
      const uint32_t hash = HashCode(code);
      byId[m].insert_or_assign_id(dictionary, dictionary.Intern(code, hash), hash, rank);
      byText[m].insert_or_assign(code, rank);
    }
  }
  // Ids are dense, in the order codes were first met, each code once.
  const std::vector<std::string> distinct = {
      "K401", "K402", "", "A\0"s, "A", "Z", std::string(40, 'x')};
  ASSERT_EQ(dictionary.size(), distinct.size());
  for (uint32_t id = 0; id < distinct.size(); ++id) {
    EXPECT_EQ(dictionary.Text(id), distinct[id]);
    EXPECT_EQ(dictionary.Find(distinct[id]), id);
  }
  EXPECT_EQ(dictionary.Find("K40"), CodeDictionary::kNoCode);

  for (size_t m = 0; m < std::size(rows); ++m) {
    EXPECT_EQ(byId[m], byText[m]) << m;
    std::vector<std::pair<std::string, int32_t>> seenById, seenByText;
    for (const auto& entry : byId[m]) seenById.emplace_back(entry.first, entry.second);
    for (const auto& entry : byText[m]) seenByText.emplace_back(entry.first, entry.second);
    EXPECT_EQ(seenById, seenByText) << m;
    EXPECT_EQ(byId[m].codeBytes(), 0u) << m;
  }
  EXPECT_EQ(byId[0].textSource(), &dictionary);
  EXPECT_EQ(byId[0].at("K401"), 7);
  EXPECT_EQ(byId[0].count("K40"), 0u);

  FlatCodeMap copy = byId[0];  // owns its codes, as does a code added by text
  EXPECT_EQ(copy.textSource(), nullptr);
  EXPECT_EQ(copy, byText[0]);
  FlatCodeMap sharing = std::move(byId[1]);  // the same map: still the dictionary's codes
  EXPECT_EQ(sharing.textSource(), &dictionary);
  EXPECT_EQ(sharing, byText[1]);
  copy["K403"] = 6;
  EXPECT_EQ(copy.size(), byId[0].size() + 1);
  for (const auto& entry : byId[0]) EXPECT_EQ(copy.at(entry.first), entry.second);
  EXPECT_EQ(copy.at("K403"), 6);
  EXPECT_EQ(byId[0], byText[0]);
  EXPECT_EQ(dictionary.size(), distinct.size());
  // A map with codes of its own takes dictionary codes by their text.
  const uint32_t z = dictionary.Find("Z");
  copy.insert_or_assign_id(dictionary, z, HashCode("Z"), 1);
  EXPECT_EQ(copy.textSource(), nullptr);
  EXPECT_EQ(copy.at("Z"), 1);
}

// An entry holds a code of up to four bytes whole and only the first four
// bytes of a longer one: codes on both sides of that length, sharing those
// bytes or differing only by NUL bytes, are told apart the same way in a
// map filled by text and in one filled from a dictionary.
TEST(FlatCodeMap, CodesAroundTheInlineLengthCompareExactly) {
  const std::vector<std::string> stored = {"",           "\0"s,
                                           "\0\0\0\0"s,  "K40",
                                           "K401",       "K401\0"s,
                                           "K4010",      "K4011",
                                           "K401A",      "K40\0"s,
                                           "K4010000",   "K40100000",
                                           "X\0\0\0\0"s, std::string(9, '\0'),
                                           "ABCDEFG",    "ABCDEFGH",
                                           "ABCDEFGHI"};
  const std::vector<std::string> absent = {
      "\0\0"s,     "\0\0\0"s,    "K4",         "K402",     "K401\0\0"s,          "K4012",
      "K40100",    "K401000",    "K401000000", "X\0\0\0"s, std::string(8, '\0'), "ABCDEFGJ",
      "ABCDEFGHJ", "ABCDEFGHIJ", "BBCDEFGHI"};
  CodeDictionary dictionary;
  FlatCodeMap byId;
  FlatCodeMap byText;
  for (size_t i = 0; i < stored.size(); ++i) {
    const uint32_t hash = HashCode(stored[i]);
    byId.insert_or_assign_id(dictionary, dictionary.Intern(stored[i], hash), hash,
                             static_cast<int32_t>(i));
    byText.insert_or_assign(stored[i], static_cast<int32_t>(i));
  }
  for (const FlatCodeMap* map : {&byId, &byText}) {
    ASSERT_EQ(map->size(), stored.size());
    for (size_t i = 0; i < stored.size(); ++i) {
      auto it = map->find(stored[i]);
      ASSERT_NE(it, map->end()) << i;
      EXPECT_EQ(it->first, stored[i]) << i;
      EXPECT_EQ(it->second, static_cast<int32_t>(i)) << i;
      EXPECT_EQ(dictionary.Find(stored[i]), i) << i;
    }
    for (const std::string& code : absent) {
      EXPECT_EQ(map->count(code), 0u) << code.size() << " bytes: " << code;
      EXPECT_EQ(dictionary.Find(code), CodeDictionary::kNoCode) << code;
    }
  }
}

// Codes that start probing at one slot run on past the last slot, back to
// the first, among codes that start there: each is found, and a lookup of
// an absent code from within the run ends. The codes are picked by the
// process's seed.
TEST(FlatCodeSet, CodesThatShareTheirFirstSlotRunOnAndAreAllFound) {
  // 64 slots: the slot a code starts at is the low six bits of its hash.
  constexpr size_t kCodes = 44;
  auto homeOf = [](const std::string& code) { return HashCode(code) & 63u; };
  std::vector<std::string> crowded;  // starting at the last slot
  std::vector<std::string> others;   // starting at the first slot
  std::vector<std::string> absent;
  for (uint32_t n = 0; crowded.size() < 36 || others.size() < kCodes - 36 || absent.size() < 40;
       ++n) {
    const std::string code = "C" + std::to_string(n);
    const uint32_t home = homeOf(code);
    if (home == 63 && crowded.size() < 36) {
      crowded.push_back(code);
    } else if (home == 0 && others.size() < kCodes - 36) {
      others.push_back(code);
    } else if ((home == 63 || home == 0 || home == 20) && absent.size() < 40) {
      absent.push_back(code);
    }
  }
  FlatCodeSet set;
  set.reserve(kCodes);
  std::vector<std::string> order;
  for (size_t i = 0; i < crowded.size(); ++i) {
    order.push_back(crowded[i]);
    if (i % 4 == 0 && i / 4 < others.size()) order.push_back(others[i / 4]);
  }
  for (const std::string& code : order) EXPECT_TRUE(set.insert(code).second) << code;
  ASSERT_EQ(set.size(), order.size());
  EXPECT_GT(set.longestProbe(), 36u);  // the last of them ran past all the others
  const FlatCodeSet copy = set;
  const FlatCodeSet* const tables[] = {&set, &copy};
  for (const FlatCodeSet* table : tables) {
    for (const std::string& code : order) EXPECT_EQ(table->count(code), 1u) << code;
    for (const std::string& code : absent) EXPECT_EQ(table->count(code), 0u) << code;
    std::vector<std::string> seen(table->begin(), table->end());
    EXPECT_EQ(seen, order);
  }
}

// Random codes over a small alphabet, so that many share prefixes and
// differ in one byte, grown from empty through many rehashes; every step is
// checked against the standard unordered map.
TEST(FlatCodeMap, AgreesWithStandardMapThroughManyRehashes) {
  for (const bool reserved : {false, true}) {
    std::mt19937 random(2223);
    std::uniform_int_distribution<int> length(0, 6);
    std::uniform_int_distribution<int> letter(0, 3);
    std::uniform_int_distribution<int32_t> rank(-3, 100);
    auto randomCode = [&] {
      std::string code(static_cast<size_t>(length(random)), 'A');
      for (char& c : code) c = "AB0\0"[letter(random)];
      return code;
    };
    FlatCodeMap map;
    if (reserved) map.reserve(3000);
    std::unordered_map<std::string, int32_t> expected;
    for (int i = 0; i < 20000; ++i) {
      const std::string code = randomCode();
      const int32_t value = rank(random);
      switch (i % 3) {
        case 0:
          map[code] = value;
          expected[code] = value;
          break;
        case 1:
          map.emplace(code, value);
          expected.emplace(code, value);
          break;
        default:
          map.insert_or_assign(std::string(code), value);
          expected[code] = value;
          break;
      }
      const std::string probe = randomCode();
      auto found = expected.find(probe);
      ASSERT_EQ(map.count(probe), found != expected.end() ? 1u : 0u) << "step " << i;
      if (found != expected.end()) {
        ASSERT_EQ(map.at(probe), found->second) << "step " << i;
      }
    }
    ASSERT_EQ(map.size(), expected.size());
    std::unordered_map<std::string, int32_t> seen;
    for (const auto& entry : map) {
      EXPECT_TRUE(seen.emplace(entry.first, entry.second).second) << "seen twice: " << entry.first;
    }
    EXPECT_EQ(seen, expected) << (reserved ? "reserved" : "grown");
  }
}

TEST(FlatCodeSet, HoldsEachCodeOnce) {
  FlatCodeSet set{"1", "2", "1"};
  EXPECT_EQ(set.size(), 2u);
  EXPECT_FALSE(set.insert("2").second);
  EXPECT_TRUE(set.insert("").second);
  EXPECT_TRUE(set.insert("2\r").second);
  EXPECT_EQ(set.size(), 4u);
  for (const char* code : {"1", "2", "", "2\r"}) EXPECT_EQ(set.count(code), 1u) << code;
  for (const char* code : {"3", "12", " 1", "2\n"}) EXPECT_EQ(set.count(code), 0u) << code;
  EXPECT_EQ(set, (FlatCodeSet{"2\r", "", "2", "1"}));
  EXPECT_NE(set, (FlatCodeSet{"1", "2"}));
  set.clear();
  EXPECT_TRUE(set.empty());
  EXPECT_EQ(set.count("1"), 0u);
}

TEST(FlatCodeSet, IterationSeesEveryCodeOnceAfterGrowth) {
  FlatCodeSet set;
  std::unordered_set<std::string> expected;
  for (int i = 0; i < 50000; ++i) {
    const std::string code = "C" + std::to_string(i % 20011);
    set.insert(code);
    expected.insert(code);
  }
  ASSERT_EQ(set.size(), expected.size());
  std::unordered_set<std::string> seen;
  for (const std::string code : set) EXPECT_TRUE(seen.insert(code).second) << code;
  EXPECT_EQ(seen, expected);
}

}  // namespace
}  // namespace kelda

namespace kelda {
namespace {

uint32_t MultiplicativeInverse(uint32_t odd) {
  uint32_t inverse = odd;  // Newton's iteration doubles the correct low bits
  for (int i = 0; i < 5; ++i) inverse *= 2 - odd * inverse;
  return inverse;
}

uint32_t UndoXorShift(uint32_t h, int shift) {
  for (int done = shift; done < 32; done += shift) h ^= h >> done;
  return h;
}

// The four-byte code whose unseeded hash is `hash`: every step of the hash
// of a four-byte code can be undone.
std::string CodeWithUnseededHash(uint32_t hash) {
  uint32_t h = UndoXorShift(hash, 16);
  h *= MultiplicativeInverse(0xC2B2AE35u);
  h = UndoXorShift(h, 13);
  h *= MultiplicativeInverse(0x85EBCA6Bu);
  h = UndoXorShift(h, 16);
  h *= MultiplicativeInverse(0xC2B2AE35u);  // the empty tail
  h = UndoXorShift(h, 15);
  h *= MultiplicativeInverse(0x85EBCA6Bu);
  const uint32_t word = h ^ 0x9E3779B9u ^ 4u;
  std::string code(4, '\0');
  std::memcpy(&code[0], &word, 4);
  return code;
}

TEST(FlatCodeTable, CodesCraftedAgainstTheUnseededHashDoNotPileUp) {
  if (HashSeed() == 0) GTEST_SKIP() << "KELDA_HASH_SEED=0 asks for the unseeded hash";
  // 20,000 codes whose unseeded hashes share their low 16 bits: unseeded,
  // all of them would start probing at the same slot.
  // The same for the code dictionary of a load, and for a list filled from
  // it by ids.
  constexpr uint32_t kCodes = 20000;
  FlatCodeSet crafted;
  CodeDictionary dictionary;
  FlatCodeMap byId;
  for (uint32_t i = 1; i <= kCodes; ++i) {
    const std::string code = CodeWithUnseededHash(i << 16);
    ASSERT_EQ(SeededHashCode(code, 0), i << 16);
    crafted.insert(code);
    const uint32_t hash = HashCode(code);
    byId.insert_or_assign_id(dictionary, dictionary.Intern(code, hash), hash, 1);
  }
  ASSERT_EQ(crafted.size(), kCodes);
  ASSERT_EQ(dictionary.size(), kCodes);
  EXPECT_LT(crafted.longestProbe(), 200u);
  EXPECT_LT(dictionary.longestProbe(), 200u);
  EXPECT_LT(byId.longestProbe(), 200u);
}

}  // namespace
}  // namespace kelda
