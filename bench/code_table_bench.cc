// Lookups in the flat code tables at national scale, where they miss the
// cache: hits and misses of four-byte codes among many lists of a few
// hundred codes filled from one dictionary (as a release's lists are), and
// in one large list (as a validation list or the dictionary is).
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "refdata/flat_code_table.h"
#include "refdata/table_arena.h"

namespace {

constexpr size_t kListCount = 4000;
constexpr size_t kCodesPerList = 500;
constexpr size_t kLookups = 1 << 16;

// Four-byte codes like those of the lists: a letter and three digits, then
// two more letters to reach past the 26,000 of one letter.
std::string CodeOf(uint32_t n) {
  std::string code(4, 'A');
  code[0] = static_cast<char>('A' + n % 26);
  code[1] = static_cast<char>('0' + n / 26 % 10);
  code[2] = static_cast<char>('0' + n / 260 % 10);
  code[3] = static_cast<char>(n / 2600 < 10 ? '0' + n / 2600 : 'A' + (n / 2600 - 10) % 26);
  return code;
}

struct Lists {
  kelda::TableArena memory;
  kelda::CodeDictionary dictionary;
  std::vector<kelda::FlatCodeMap> maps;
};

// Each list holds codes drawn from the first half of the code space; the
// second half is never in a list, so lookups of it miss.
const Lists& ManyLists() {
  static const Lists* lists = [] {
    auto* made = new Lists;
    std::mt19937 random(2223);
    std::uniform_int_distribution<uint32_t> stored(0, 30000 - 1);
    made->maps.resize(kListCount);
    for (kelda::FlatCodeMap& map : made->maps) {
      map.AllocateFrom(&made->memory);
      map.reserve(kCodesPerList);
      for (size_t i = 0; i < kCodesPerList; ++i) {
        const std::string code = CodeOf(stored(random));
        const uint32_t hash = kelda::HashCode(code);
        map.insert_or_assign_id(made->dictionary, made->dictionary.Intern(code, hash), hash, 1);
      }
    }
    return made;
  }();
  return *lists;
}

struct Lookup {
  const kelda::FlatCodeMap* map;
  std::string code;
};

std::vector<Lookup> LookupsOf(const Lists& lists, bool hits) {
  std::mt19937 random(hits ? 1 : 2);
  std::uniform_int_distribution<size_t> list(0, lists.maps.size() - 1);
  std::uniform_int_distribution<uint32_t> absent(30000, 60000 - 1);
  std::vector<Lookup> lookups;
  lookups.reserve(kLookups);
  while (lookups.size() < kLookups) {
    const kelda::FlatCodeMap& map = lists.maps[list(random)];
    if (hits) {
      std::uniform_int_distribution<size_t> entry(0, map.size() - 1);
      auto it = map.begin();
      for (size_t skip = entry(random); skip > 0; --skip) ++it;
      lookups.push_back({&map, std::string(it->first)});
    } else {
      lookups.push_back({&map, CodeOf(absent(random))});
    }
  }
  return lookups;
}

void RunLookups(benchmark::State& state, const std::vector<Lookup>& lookups) {
  size_t found = 0;
  size_t next = 0;
  for (auto _ : state) {
    const Lookup& lookup = lookups[next];
    next = (next + 1) % lookups.size();
    auto it = lookup.map->find(lookup.code);
    if (it != lookup.map->end()) found += static_cast<size_t>(it->second);
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void BM_CodeListLookup(benchmark::State& state, bool hits) {
  static const std::vector<Lookup> hitLookups = LookupsOf(ManyLists(), true);
  static const std::vector<Lookup> missLookups = LookupsOf(ManyLists(), false);
  RunLookups(state, hits ? hitLookups : missLookups);
}
BENCHMARK_CAPTURE(BM_CodeListLookup, hit, true);
BENCHMARK_CAPTURE(BM_CodeListLookup, miss, false);

void BM_LargeSetLookup(benchmark::State& state, bool hits) {
  // 45,000 codes, every other one of the code space.
  static const kelda::FlatCodeSet* set = [] {
    auto* made = new kelda::FlatCodeSet;
    for (uint32_t n = 0; n < 90000; n += 2) made->insert(CodeOf(n));
    return made;
  }();
  std::vector<std::string> codes;
  std::mt19937 random(3);
  std::uniform_int_distribution<uint32_t> n(0, 45000 - 1);
  for (size_t i = 0; i < kLookups; ++i) codes.push_back(CodeOf(2 * n(random) + (hits ? 0 : 1)));
  size_t found = 0;
  size_t next = 0;
  for (auto _ : state) {
    found += set->count(codes[next]);
    next = (next + 1) % codes.size();
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK_CAPTURE(BM_LargeSetLookup, hit, true);
BENCHMARK_CAPTURE(BM_LargeSetLookup, miss, false);

}  // namespace
