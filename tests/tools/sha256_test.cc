/*
 * Hashes each message twice, in one Update and in uneven pieces, and expects the listed digest
 * both times.
 */
#include "sha256.h"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

namespace kelda_tool {
namespace {

// The FIPS 180-4 examples and the padding edges (55, 56 and 64 bytes), fed
// whole and in uneven pieces.
TEST(Sha256, MatchesTheStandardsVectorsWhateverThePieces) {
  struct Case {
    std::string message;
    const char* digest;
  };
  // With the 0x80 byte and the 8-byte length, 55 bytes fill one 64-byte block exactly, while 56
  // push the padding into a second.
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqr"
       "lmnopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE("length " + std::to_string(row.message.size()));
    Sha256 whole;
    whole.Update(row.message.data(), row.message.size());
    EXPECT_EQ(whole.HexDigest(), row.digest);
    Sha256 pieces;
    std::size_t at = 0;
    // The sizes run 1, 4, 13, 40, 24, 73, 26 and so on, at times longer than a block. The added 1
    // keeps a piece from being zero, which would loop forever. The empty message skips the loop,
    // so its digest is taken without an Update.
    for (std::size_t piece = 1; at < row.message.size(); piece = piece * 3 % 97 + 1) {
      // The last piece is cut to what remains: "abc" goes in as 1 byte, then 2 instead of 4.
      const std::size_t size = std::min(piece, row.message.size() - at);
      pieces.Update(row.message.data() + at, size);
      at += size;
    }
    EXPECT_EQ(pieces.HexDigest(), row.digest);
  }
}

}  // namespace
}  // namespace kelda_tool
