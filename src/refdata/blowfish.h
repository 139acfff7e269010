#ifndef KELDA_REFDATA_BLOWFISH_H_
#define KELDA_REFDATA_BLOWFISH_H_

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kelda {

// One Blowfish key schedule (64-bit blocks, 16 rounds).
//
// The block functions take the two halves as 32-bit words. The buffer
// functions work in ECB mode on the reference-data file layout: each 4-byte
// half of a block is a little-endian word. Buffers must extend to the next
// multiple of 8 bytes, since the last block is always processed whole.
//
// SetKey must succeed before any other call. A schedule is used by one
// thread at a time; objects share only the read-only initial values.
class Blowfish {
 public:
  // The key schedule reads 72 key bytes (18 words): bytes after the 72nd
  // would change nothing, so such a key is refused. The cipher's design
  // length is 56 bytes (448 bits); longer keys up to 72 work but are weaker
  // than their length suggests.
  static constexpr size_t kMaxKeyBytes = 72;
  static constexpr size_t kDesignKeyBytes = 56;

  Blowfish();
  ~Blowfish();
  Blowfish(const Blowfish&) = delete;
  Blowfish& operator=(const Blowfish&) = delete;

  // Runs the standard key schedule. Returns false, leaving the object
  // unkeyed, for an empty key or one longer than kMaxKeyBytes.
  bool SetKey(const uint8_t* key, size_t length);

  void EncryptBlock(uint32_t& left, uint32_t& right) const;
  void DecryptBlock(uint32_t& left, uint32_t& right) const;

  // `length` bytes rounded up to whole blocks. `source` and `destination`
  // may be the same buffer.
  void EncryptBuffer(const uint8_t* source, uint8_t* destination, size_t length) const;
  void DecryptBuffer(const uint8_t* source, uint8_t* destination, size_t length) const;

 private:
  struct Schedule {
    uint32_t p[18];
    uint32_t s[4][256];
  };

  std::unique_ptr<Schedule> schedule_;
};

}  // namespace kelda

#endif  // KELDA_REFDATA_BLOWFISH_H_
