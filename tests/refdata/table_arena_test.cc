#include "refdata/table_arena.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "refdata/flat_code_table.h"

namespace kelda {
namespace {

// Allocations of mixed sizes and alignments, small ones and ones larger
// than a quarter block, come out aligned and never overlap.
TEST(TableArena, AllocationsAreAlignedAndDisjoint) {
  struct Request {
    size_t bytes;
    size_t alignment;
  };
  const Request requests[] = {{1, 1},  {3, 4},      {16, 16}, {0, 8},
                              {7, 8},  {300000, 8}, {5, 2},   {TableArena::kBlockBytes, 16},
                              {9, 16}, {1000, 4}};
  TableArena arena;
  std::vector<std::pair<char*, size_t>> given;
  for (int round = 0; round < 20; ++round) {
    for (const Request& request : requests) {
      char* p = static_cast<char*>(arena.Allocate(request.bytes, request.alignment));
      ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % request.alignment, 0u);
      std::memset(p, round & 0xFF, request.bytes);
      given.emplace_back(p, request.bytes);
    }
  }
  std::sort(given.begin(), given.end());
  for (size_t i = 1; i < given.size(); ++i) {
    ASSERT_LE(given[i - 1].first + given[i - 1].second, given[i].first);
  }
  EXPECT_LT(arena.blockCount(), 60u);  // not a block per allocation
  arena.Release();
  EXPECT_EQ(arena.blockCount(), 0u);
}

// A table in an arena grows there; a copy of it takes memory of its own, so
// it outlives the arena (AddressSanitizer shows a copy that did not).
TEST(TableArena, CopiesOfATableInAnArenaDoNotDependOnIt) {
  TableArena arena;
  FlatCodeMap copy;
  FlatCodeMap copyAssigned{{"old", 1}};
  {
    FlatCodeMap map;
    map.AllocateFrom(&arena);
    for (int i = 0; i < 1000; ++i) map[std::to_string(i)] = i;
    EXPECT_GE(arena.blockCount(), 1u);
    copy = map;
    copyAssigned = map;
    FlatCodeMap moved = std::move(map);
    EXPECT_EQ(moved, copy);
  }
  arena.Release();
  ASSERT_EQ(copy.size(), 1000u);
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(copy.at(std::to_string(i)), i);
  EXPECT_EQ(copy, copyAssigned);
  copy["new"] = 5;
  EXPECT_EQ(copy.at("new"), 5);
}

}  // namespace
}  // namespace kelda
