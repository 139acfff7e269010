#ifndef KELDA_TOOLS_KELDA_HOST_SHA256_H_
#define KELDA_TOOLS_KELDA_HOST_SHA256_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kelda_tool {

// SHA-256 (FIPS 180-4), fed in pieces of any size. Used to fingerprint a
// data release, so that a result can be tied to the data that made it.
class Sha256 {
 public:
  Sha256();

  void Update(const void* data, std::size_t size);
  // The digest of everything fed so far, as 64 lower-case hexadecimal
  // digits. Ends the hashing: call Update no more.
  std::string HexDigest();

 private:
  void Compress(const std::uint8_t* block);

  std::array<std::uint32_t, 8> state_;
  std::array<std::uint8_t, 64> pending_{};
  std::size_t pendingSize_ = 0;
  std::uint64_t totalBytes_ = 0;
};

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_HOST_SHA256_H_
