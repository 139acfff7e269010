#include "refdata/data_file_codec.h"

#include "refdata/blowfish.h"

namespace kelda {
namespace {

uint8_t* Bytes(std::string& text) { return reinterpret_cast<uint8_t*>(&text[0]); }

bool SetKey(Blowfish& cipher, const std::string& key) {
  return cipher.SetKey(reinterpret_cast<const uint8_t*>(key.data()), key.size());
}

}  // namespace

std::string EncipherDataText(const std::string& text, const std::string& key) {
  Blowfish cipher;
  if (!SetKey(cipher, key)) return std::string();
  std::string data = text;
  data.append((8 - data.size() % 8) % 8, kBlockFiller);
  if (!data.empty()) cipher.EncryptBuffer(Bytes(data), Bytes(data), data.size());
  return data;
}

std::string DecipherDataText(const std::string& data, const std::string& key) {
  Blowfish cipher;
  if (!SetKey(cipher, key)) return std::string();
  std::string text = data.substr(0, data.size() - data.size() % 8);
  if (text.empty()) return text;
  cipher.DecryptBuffer(Bytes(text), Bytes(text), text.size());
  // Filler is under one block long and follows the final line feed.
  const size_t lastLineFeed = text.rfind('\n');
  if (lastLineFeed != std::string::npos && text.size() - lastLineFeed <= 8 &&
      text.find_first_not_of(kBlockFiller, lastLineFeed + 1) == std::string::npos) {
    text.resize(lastLineFeed + 1);
  }
  return text;
}

bool LastBlockEndsTheText(const std::string& lastBlock, const std::string& key) {
  if (lastBlock.size() != 8) return false;
  const std::string text = DecipherDataText(lastBlock, key);
  // DecipherDataText drops the filler after the block's last line feed, so
  // what stays ends in that line feed exactly when only filler followed it.
  return !text.empty() && text.back() == '\n';
}

}  // namespace kelda
