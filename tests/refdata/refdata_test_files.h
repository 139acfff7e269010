#ifndef KELDA_TESTS_REFDATA_REFDATA_TEST_FILES_H_
#define KELDA_TESTS_REFDATA_REFDATA_TEST_FILES_H_

#include <string>

namespace kelda_test {

// A fresh directory under the test temporary directory, removed with the
// object. path() ends in a path separator, as ReferenceData::Load expects.
class TempDirectory {
 public:
  TempDirectory();
  ~TempDirectory();
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

void WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);

// Writes `text` enciphered as a data file (padded with the block filler).
void WriteEncipheredFile(const std::string& path, const std::string& text,
                         const std::string& key = "KTV_5917quillbne");

}  // namespace kelda_test

#endif  // KELDA_TESTS_REFDATA_REFDATA_TEST_FILES_H_
