// Blowfish as published: a Feistel network of 16 rounds whose round function
// mixes the four S-boxes, keyed by XORing the key into the P-array and then
// replacing P and S with successive encipherments of a zero block.
//
// File layout of the buffer functions: bytes 0..3 of a block are the left
// half and bytes 4..7 the right half, each little-endian (byte 0 least
// significant). The published test vectors use big-endian halves instead.
#include "refdata/blowfish.h"

#include <cstring>

#include "refdata/blowfish_initial_values.h"

namespace kelda {
namespace {

// The bytes of x, highest first, index S0 to S3: 0x01020304 picks s[0][1], s[1][2], s[2][3] and
// s[3][4]. The additions wrap modulo 2^32, and their order around the XOR is part of the cipher.
inline uint32_t RoundFunction(const uint32_t (&s)[4][256], uint32_t x) {
  return ((s[0][x >> 24] + s[1][(x >> 16) & 0xFF]) ^ s[2][(x >> 8) & 0xFF]) + s[3][x & 0xFF];
}

// Assembling single bytes works at any alignment and host byte order: 78 56 34 12 (hex) loads as
// 0x12345678. The casts keep the shift by 24 out of signed int.
inline uint32_t LoadLittleEndian(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
         (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

inline void StoreLittleEndian(uint32_t word, uint8_t* bytes) {
  bytes[0] = static_cast<uint8_t>(word);
  bytes[1] = static_cast<uint8_t>(word >> 8);
  bytes[2] = static_cast<uint8_t>(word >> 16);
  bytes[3] = static_cast<uint8_t>(word >> 24);
}

}  // namespace

Blowfish::Blowfish() = default;
Blowfish::~Blowfish() = default;

bool Blowfish::SetKey(const uint8_t* key, size_t length) {
  if (key == nullptr || length == 0 || length > kMaxKeyBytes) {
    // A refused key also discards the earlier schedule, so the old key cannot stay in use
    // unnoticed.
    schedule_.reset();
    return false;
  }
  // Allocated at the first accepted key and reused on rekeying; both tables are then overwritten
  // in full.
  if (!schedule_) schedule_ = std::make_unique<Schedule>();
  Schedule& k = *schedule_;
  std::memcpy(k.p, kBlowfishInitialP, sizeof k.p);
  std::memcpy(k.s, kBlowfishInitialS, sizeof k.s);

  // The key position runs on from word to word and wraps at the end of the key. Key bytes 01 02 03
  // give 0x01020301, 0x02030102, 0x03010203 and so on. These words are built high byte first,
  // unlike the halves in the buffer functions.
  size_t next = 0;
  for (uint32_t& word : k.p) {
    uint32_t keyWord = 0;
    for (int i = 0; i < 4; ++i) {
      keyWord = (keyWord << 8) | key[next];
      next = next + 1 == length ? 0 : next + 1;
    }
    word ^= keyWord;
  }

  // The halves are not reset between calls: each output is the next input, enciphered under the
  // tables as replaced so far. This makes the order of the writes part of the result.
  uint32_t left = 0;
  uint32_t right = 0;
  for (size_t i = 0; i < 18; i += 2) {
    EncryptBlock(left, right);
    k.p[i] = left;
    k.p[i + 1] = right;
  }
  // The chain goes on from the last P pair. Filling P takes 9 encipherments and the S-boxes 4 *
  // 128 = 512.
  for (auto& box : k.s) {
    for (size_t i = 0; i < 256; i += 2) {
      EncryptBlock(left, right);
      box[i] = left;
      box[i + 1] = right;
    }
  }
  return true;
}

// The rounds are unrolled, with l and r taking turns as the target instead of being swapped.
// Entries p[1] to p[16] serve the 16 rounds, while p[0] and p[17] are only XORed in at the ends.
// The crossed assignment at the end is part of the cipher.
void Blowfish::EncryptBlock(uint32_t& left, uint32_t& right) const {
  const uint32_t* p = schedule_->p;
  const auto& s = schedule_->s;
  uint32_t l = left;
  uint32_t r = right;
  l ^= p[0];
  r ^= RoundFunction(s, l) ^ p[1];
  l ^= RoundFunction(s, r) ^ p[2];
  r ^= RoundFunction(s, l) ^ p[3];
  l ^= RoundFunction(s, r) ^ p[4];
  r ^= RoundFunction(s, l) ^ p[5];
  l ^= RoundFunction(s, r) ^ p[6];
  r ^= RoundFunction(s, l) ^ p[7];
  l ^= RoundFunction(s, r) ^ p[8];
  r ^= RoundFunction(s, l) ^ p[9];
  l ^= RoundFunction(s, r) ^ p[10];
  r ^= RoundFunction(s, l) ^ p[11];
  l ^= RoundFunction(s, r) ^ p[12];
  r ^= RoundFunction(s, l) ^ p[13];
  l ^= RoundFunction(s, r) ^ p[14];
  r ^= RoundFunction(s, l) ^ p[15];
  l ^= RoundFunction(s, r) ^ p[16];
  r ^= p[17];
  left = r;
  right = l;
}

// The same network with the P entries taken from 17 down to 0. Each XOR undoes itself, so the
// round function needs no inverse.
void Blowfish::DecryptBlock(uint32_t& left, uint32_t& right) const {
  const uint32_t* p = schedule_->p;
  const auto& s = schedule_->s;
  uint32_t l = left;
  uint32_t r = right;
  l ^= p[17];
  r ^= RoundFunction(s, l) ^ p[16];
  l ^= RoundFunction(s, r) ^ p[15];
  r ^= RoundFunction(s, l) ^ p[14];
  l ^= RoundFunction(s, r) ^ p[13];
  r ^= RoundFunction(s, l) ^ p[12];
  l ^= RoundFunction(s, r) ^ p[11];
  r ^= RoundFunction(s, l) ^ p[10];
  l ^= RoundFunction(s, r) ^ p[9];
  r ^= RoundFunction(s, l) ^ p[8];
  l ^= RoundFunction(s, r) ^ p[7];
  r ^= RoundFunction(s, l) ^ p[6];
  l ^= RoundFunction(s, r) ^ p[5];
  r ^= RoundFunction(s, l) ^ p[4];
  l ^= RoundFunction(s, r) ^ p[3];
  r ^= RoundFunction(s, l) ^ p[2];
  l ^= RoundFunction(s, r) ^ p[1];
  r ^= p[0];
  left = r;
  right = l;
}

// The buffer functions work on two independent blocks per pass, which keeps
// more of the processor's execution units busy than one dependent chain.
void Blowfish::EncryptBuffer(const uint8_t* source, uint8_t* destination, size_t length) const {
  // Must come before the subtraction below, which would wrap for zero.
  if (length == 0) return;
  // Rounds up without the overflow that adding 7 first could cause: 8 bytes make 1 block, 9 make
  // 2.
  size_t blocks = (length - 1) / 8 + 1;
  const uint32_t* p = schedule_->p;
  const auto& s = schedule_->s;
  // All four halves are loaded before anything is stored, which lets source and destination be the
  // same buffer.
  for (; blocks >= 2; blocks -= 2, source += 16, destination += 16) {
    uint32_t l0 = LoadLittleEndian(source) ^ p[0];
    uint32_t r0 = LoadLittleEndian(source + 4);
    uint32_t l1 = LoadLittleEndian(source + 8) ^ p[0];
    uint32_t r1 = LoadLittleEndian(source + 12);
    // Two rounds per pass, 8 passes: i = 1 uses p[1] and p[2], i = 15 uses p[15] and p[16].
    for (size_t i = 1; i < 17; i += 2) {
      r0 ^= RoundFunction(s, l0) ^ p[i];
      r1 ^= RoundFunction(s, l1) ^ p[i];
      l0 ^= RoundFunction(s, r0) ^ p[i + 1];
      l1 ^= RoundFunction(s, r1) ^ p[i + 1];
    }
    // The right half is stored first, matching the crossed halves of EncryptBlock.
    StoreLittleEndian(r0 ^ p[17], destination);
    StoreLittleEndian(l0, destination + 4);
    StoreLittleEndian(r1 ^ p[17], destination + 8);
    StoreLittleEndian(l1, destination + 12);
  }
  // An odd count leaves one block: 24 bytes take one paired pass and then this.
  if (blocks == 1) {
    uint32_t left = LoadLittleEndian(source);
    uint32_t right = LoadLittleEndian(source + 4);
    EncryptBlock(left, right);
    StoreLittleEndian(left, destination);
    StoreLittleEndian(right, destination + 4);
  }
}

// No state passes from block to block, so deciphering a text in several calls gives the same bytes
// as one call, provided each call starts on a block boundary.
void Blowfish::DecryptBuffer(const uint8_t* source, uint8_t* destination, size_t length) const {
  if (length == 0) return;
  size_t blocks = (length - 1) / 8 + 1;
  const uint32_t* p = schedule_->p;
  const auto& s = schedule_->s;
  for (; blocks >= 2; blocks -= 2, source += 16, destination += 16) {
    uint32_t l0 = LoadLittleEndian(source) ^ p[17];
    uint32_t r0 = LoadLittleEndian(source + 4);
    uint32_t l1 = LoadLittleEndian(source + 8) ^ p[17];
    uint32_t r1 = LoadLittleEndian(source + 12);
    // Counts 16, 14, down to 2, using p[i] and p[i - 1]; the even start makes the unsigned index
    // stop exactly at 0.
    for (size_t i = 16; i > 0; i -= 2) {
      r0 ^= RoundFunction(s, l0) ^ p[i];
      r1 ^= RoundFunction(s, l1) ^ p[i];
      l0 ^= RoundFunction(s, r0) ^ p[i - 1];
      l1 ^= RoundFunction(s, r1) ^ p[i - 1];
    }
    StoreLittleEndian(r0 ^ p[0], destination);
    StoreLittleEndian(l0, destination + 4);
    StoreLittleEndian(r1 ^ p[0], destination + 8);
    StoreLittleEndian(l1, destination + 12);
  }
  if (blocks == 1) {
    uint32_t left = LoadLittleEndian(source);
    uint32_t right = LoadLittleEndian(source + 4);
    DecryptBlock(left, right);
    StoreLittleEndian(left, destination);
    StoreLittleEndian(right, destination + 4);
  }
}

}  // namespace kelda
