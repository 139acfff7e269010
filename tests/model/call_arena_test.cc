/*
 * Checks how an arena's capacity behaves over fill and reset cycles, and that the pieces it hands
 * out are aligned and disjoint. The first two tests load it through a record that is built on the
 * arena and destroyed before each Reset, so no field outlives its memory. The last one calls
 * allocate directly.
 */
#include "model/call_arena.h"

#include <algorithm>
#include <cstdint>
#include <memory_resource>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/field_record.h"

namespace {

using kelda::CallArena;

// Fills a record in the arena the way a call does: many fields and lists.
void FillRecord(CallArena& arena, int fields) {
  kelda::FieldRecord record(&arena);
  for (int i = 0; i < fields; ++i) {
    const std::string name = "Field" + std::to_string(i);
    record.SetValue(name, "a value longer than the small-string buffer");
    record.AppendToList(name, "an item longer than the small-string buffer too");
  }
  ASSERT_EQ(record.valueCount(), static_cast<size_t>(fields));
}

TEST(CallArena, ACallNoLargerThanTheLastOneReusesItsMemory) {
  CallArena arena;
  FillRecord(arena, 500);  // several blocks
  arena.Reset();
  const size_t kept = arena.capacity();
  EXPECT_GT(kept, 0u);
  for (int round = 0; round < 3; ++round) {
    FillRecord(arena, 500);
    EXPECT_EQ(arena.capacity(), kept) << "grew in round " << round;
    arena.Reset();
    EXPECT_EQ(arena.capacity(), kept);
  }
}

TEST(CallArena, ResetKeepsAtMostTheKeptBytes) {
  CallArena arena;
  FillRecord(arena, 20000);
  EXPECT_GT(arena.capacity(), CallArena::kKeptBytes);
  arena.Reset();
  EXPECT_EQ(arena.capacity(), CallArena::kKeptBytes);
}

TEST(CallArena, AllocationsHonourAlignmentAndDoNotOverlap) {
  CallArena arena;
  struct Piece {
    char* at;
    size_t size;
  };
  std::vector<Piece> pieces;
  const size_t alignments[] = {1, 2, 4, 8, 16, alignof(std::max_align_t)};
  for (size_t i = 0; i < 3000; ++i) {
    const size_t alignment = alignments[i % std::size(alignments)];
    // Sizes run from 1 to 900 bytes, with 100000 added at every 500th piece: i = 0 asks for 100001
    // bytes, i = 1 for 38.
    const size_t size = 1 + (i * 37) % 900 + (i % 500 == 0 ? 100000 : 0);
    char* at = static_cast<char*>(arena.allocate(size, alignment));
    ASSERT_EQ(reinterpret_cast<uintptr_t>(at) % alignment, 0u);
    pieces.push_back(Piece{at, size});
  }
  // Once sorted by address, comparing neighbours is enough: if each piece ends before the next
  // begins, no two overlap.
  std::sort(pieces.begin(), pieces.end(),
            [](const Piece& a, const Piece& b) { return a.at < b.at; });
  for (size_t i = 1; i < pieces.size(); ++i) {
    ASSERT_LE(pieces[i - 1].at + pieces[i - 1].size, pieces[i].at);
  }
}

}  // namespace
