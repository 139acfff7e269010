/*
 * Checks the Blowfish cipher on single blocks, on buffers and in the layout of the data files.
 * Single blocks are compared with published vectors as two 32-bit halves, and buffers with the
 * same vectors in little-endian halves. The last test enciphers a text with EncipherDataText and
 * lets the openssl program decipher it and encipher it again, with ReverseHalves translating
 * between the two byte orders.
 */
#include "refdata/blowfish.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "refdata/data_file_codec.h"
#include "support/test_files.h"

namespace kelda {
namespace {

// Takes two digits a byte; a single digit left at the end is ignored.
std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

// The casts come before the shifts because a byte is promoted to a signed int, where 0x80 or more
// shifted by 24 would not fit. Bytes 4E F9 97 45 give 0x4EF99745. Four bytes must exist from `at`
// on.
uint32_t BigEndianWord(const std::vector<uint8_t>& bytes, size_t at) {
  return (static_cast<uint32_t>(bytes[at]) << 24) | (static_cast<uint32_t>(bytes[at + 1]) << 16) |
         (static_cast<uint32_t>(bytes[at + 2]) << 8) | bytes[at + 3];
}

struct Vector {
  const char* key;
  const char* plain;
  const char* cipher;
};

// Published test vectors, halves in big-endian order.
const Vector kVectors[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
    // Keys of 1 to 4 bytes, taken cyclically by the key schedule.
    {"F0", "FEDCBA9876543210", "F9AD597C49DB005E"},
    {"F0E1", "FEDCBA9876543210", "E91D21C1D961A6D6"},
    {"F0E1D2", "FEDCBA9876543210", "E9C2B70A1BC65CF3"},
    {"F0E1D2C3", "FEDCBA9876543210", "BE1E639408640F05"},
};

TEST(Blowfish, MatchesPublishedVectors) {
  for (const Vector& v : kVectors) {
    SCOPED_TRACE(std::string("key ") + v.key + " plain " + v.plain);
    const auto key = FromHex(v.key);
    const auto plain = FromHex(v.plain);
    const auto cipher = FromHex(v.cipher);
    Blowfish blowfish;
    ASSERT_TRUE(blowfish.SetKey(key.data(), key.size()));
    uint32_t left = BigEndianWord(plain, 0);
    uint32_t right = BigEndianWord(plain, 4);
    blowfish.EncryptBlock(left, right);
    EXPECT_EQ(left, BigEndianWord(cipher, 0));
    EXPECT_EQ(right, BigEndianWord(cipher, 4));
    // EncryptBlock has overwritten both halves, so this starts from the cipher and must lead back
    // to the plain block.
    blowfish.DecryptBlock(left, right);
    EXPECT_EQ(left, BigEndianWord(plain, 0));
    EXPECT_EQ(right, BigEndianWord(plain, 4));
  }
}

TEST(Blowfish, RefusesEmptyKeyAndKeyBeyondWhatTheScheduleReads) {
  Blowfish blowfish;
  const uint8_t byte = 0;
  EXPECT_FALSE(blowfish.SetKey(&byte, 0));
  EXPECT_FALSE(blowfish.SetKey(nullptr, 4));
  // The schedule mixes the key into 18 words of 4 bytes, so bytes after the 72nd would have no
  // effect. The vector has 73 bytes so that both lengths stay inside it.
  const std::vector<uint8_t> key(73, 0x5A);
  EXPECT_TRUE(blowfish.SetKey(key.data(), 72));
  EXPECT_FALSE(blowfish.SetKey(key.data(), 73));
}

TEST(Blowfish, BufferHalvesAreLittleEndian) {
  const auto key = FromHex("0123456789ABCDEF");
  Blowfish blowfish;
  ASSERT_TRUE(blowfish.SetKey(key.data(), key.size()));
  // The vector's plain block 11111111 11111111, its cipher 61F9C380 2281B096,
  // each half stored least significant byte first.
  std::vector<uint8_t> block = FromHex("1111111111111111");
  // The plain halves look the same in either byte order, so it is the stored cipher that shows the
  // order.
  blowfish.EncryptBuffer(block.data(), block.data(), block.size());
  EXPECT_EQ(block, FromHex("80C3F96196B08122"));
  blowfish.DecryptBuffer(block.data(), block.data(), block.size());
  EXPECT_EQ(block, FromHex("1111111111111111"));
}

TEST(Blowfish, BufferRoundsUpToWholeBlocksAndMayCopy) {
  const std::string key = "0123456789abcdef";
  Blowfish blowfish;
  ASSERT_TRUE(blowfish.SetKey(reinterpret_cast<const uint8_t*>(key.data()), key.size()));
  // A length of 17 is rounded up to 24, so the calls read and write past the length they are
  // given. Both buffers must have room for whole blocks.
  std::vector<uint8_t> plain(24);
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>(i * 7);
  std::vector<uint8_t> inPlace = plain;
  blowfish.EncryptBuffer(inPlace.data(), inPlace.data(), 17);  // three blocks
  std::vector<uint8_t> copied(24, 0);
  blowfish.EncryptBuffer(plain.data(), copied.data(), 24);
  EXPECT_EQ(inPlace, copied);
  std::vector<uint8_t> back(24, 0);
  // Length 17 must restore all 24 bytes, the last seven included.
  blowfish.DecryptBuffer(copied.data(), back.data(), 17);
  EXPECT_EQ(back, plain);
  blowfish.DecryptBuffer(copied.data(), copied.data(), 0);  // nothing happens
  EXPECT_EQ(copied, inPlace);
}

// Independent check of the data-file layout against another implementation:
// the layout is ECB with each 4-byte half little-endian, so reversing every
// half's bytes turns it into the big-endian layout of standard tools.
std::string ReverseHalves(std::string bytes) {
  // Bytes 61 F9 C3 80 become 80 C3 F9 61. Doing it twice restores the input, so one function
  // serves both directions; fewer than four bytes at the end stay as they are.
  for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    std::swap(bytes[i], bytes[i + 3]);
    std::swap(bytes[i + 1], bytes[i + 2]);
  }
  return bytes;
}

std::string HexOf(const std::string& text) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (char byte : text) {
    // A plain char may be signed, and a byte such as 0xE9 would then give a negative index into
    // the digits.
    const auto c = static_cast<unsigned char>(byte);
    hex.push_back(kDigits[c >> 4]);
    hex.push_back(kDigits[c & 15]);
  }
  return hex;
}

int RunOpenssl(const std::string& mode, const std::string& key, const std::string& in,
               const std::string& out) {
  // The input is already whole blocks, so -nopad keeps openssl from adding or removing padding of
  // its own. Blowfish lives in the legacy provider, and naming one provider stops the default one
  // from loading by itself, so both are named. The quotes allow for spaces in the paths.
  const std::string command =
      std::string("\"") + KELDA_OPENSSL_EXECUTABLE + "\" enc " + mode + " -bf-ecb -nopad -K " +
      HexOf(key) + " -provider legacy -provider default -in \"" + in + "\" -out \"" + out + "\"";
  return std::system(command.c_str());
}

TEST(Blowfish, DataFileLayoutAgreesWithOpenssl) {
  if (std::string(KELDA_OPENSSL_EXECUTABLE).empty()) {
    GTEST_SKIP() << "the openssl program is not installed, so there is no independent cipher";
  }
  // openssl uses 16-byte keys for this cipher and fills a shorter -K with zeros, so a shorter key
  // here would make the two sides disagree.
  const std::string key = "Test_key_1234567";  // 16 bytes, like the data key
  std::string text;
  for (int i = 0; i < 700; ++i) text += "R" + std::to_string(i) + ",x\n";  // several chunks
  // Both an even and an odd number of blocks (the buffer functions pair them).
  for (int extra = 0; extra < 2; ++extra) {
    // The rows take 4,790 bytes, so the first pass has 4,798 and needs 600 blocks; the second has
    // 4,806 and needs 601.
    text += "one,blk\n";  // one block longer each time
    const std::string enciphered = EncipherDataText(text, key);
    ASSERT_EQ(enciphered.size() % 8, 0u);
    SCOPED_TRACE(std::to_string(enciphered.size() / 8) + " blocks");
    // openssl returns the filler along with the text, so the expected plain text is filled up to
    // the enciphered size.
    const std::string padded = text + std::string(enciphered.size() - text.size(), kBlockFiller);

    kelda_test::TemporaryFolder dir;
    // The data is reversed but the key is not, since its bytes are taken in the same order on both
    // sides.
    ASSERT_TRUE(kelda_test::WriteBytes(dir.path() + "ours.bin", ReverseHalves(enciphered)));
    ASSERT_EQ(RunOpenssl("-d", key, dir.path() + "ours.bin", dir.path() + "theirs_plain.bin"), 0);
    EXPECT_EQ(ReverseHalves(kelda_test::ReadBytes(dir.path() + "theirs_plain.bin")), padded);

    // The other direction: openssl enciphers the filled text, and its result must equal ours byte
    // for byte.
    ASSERT_TRUE(kelda_test::WriteBytes(dir.path() + "plain.bin", ReverseHalves(padded)));
    ASSERT_EQ(RunOpenssl("-e", key, dir.path() + "plain.bin", dir.path() + "theirs.bin"), 0);
    EXPECT_EQ(ReverseHalves(kelda_test::ReadBytes(dir.path() + "theirs.bin")), enciphered);
  }
}

}  // namespace
}  // namespace kelda
