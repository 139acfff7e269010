#include "support/data_files.h"

#include <cstdint>

#include "refdata/blowfish.h"
#include "support/test_files.h"

namespace kelda_test {

std::string Encipher(const std::string& text, const std::string& key, char filler) {
  // The key schedule is the costly part (the fuzz targets encipher every
  // input), so the last one is kept.
  static thread_local std::string lastKey;
  static thread_local kelda::Blowfish cipher;
  if (key.empty() || key.size() > kelda::Blowfish::kMaxKeyBytes) return "";
  if (key != lastKey) {
    lastKey.clear();
    if (!cipher.SetKey(reinterpret_cast<const uint8_t*>(key.data()), key.size())) return "";
    lastKey = key;
  }
  std::string bytes = text;
  bytes.append((8 - bytes.size() % 8) % 8, filler);
  auto* data = reinterpret_cast<uint8_t*>(&bytes[0]);
  if (!bytes.empty()) cipher.EncryptBuffer(data, data, bytes.size());
  return bytes;
}

bool WriteEncipheredFile(const std::string& path, const std::string& text, const std::string& key) {
  return WriteBytes(path, Encipher(text, key));
}

}  // namespace kelda_test
