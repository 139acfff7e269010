#include "refdata/encrypted_csv_reader.h"

namespace kelda {

bool EncryptedCsvReader::Open(const std::string& path, const std::string& key,
                              const CsvOptions& options) {
  fields_.clear();
  return csv_.Open(path, key, options);
}

int32_t EncryptedCsvReader::ReadRow() {
  const int32_t count = csv_.ReadRow();
  // Field strings are kept between rows so that their storage is reused.
  fields_.resize(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i)
    fields_[static_cast<size_t>(i)] = csv_.cells()[static_cast<size_t>(i)];
  return count;
}

}  // namespace kelda
