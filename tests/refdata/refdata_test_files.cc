/*
 * Gives a test a directory of its own and whole-file reading and writing in binary mode. The
 * directory lives as long as its TempDirectory object, and enciphered files go through the same
 * byte writer as plain ones.
 */
#include "refdata/refdata_test_files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>

#include "refdata/data_file_codec.h"

namespace kelda_test {

// The running test's name and a counter make the path unique within the process, as in
// kelda_Suite_Test_0. Slashes, which parameterised tests have in their names, would otherwise
// create nested directories.
TempDirectory::TempDirectory() {
  static std::atomic<int> serial{0};
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info != nullptr ? std::string(info->test_suite_name()) + "_" + info->name()
                                     : std::string("refdata");
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  std::filesystem::path dir = std::filesystem::path(testing::TempDir()) /
                              ("kelda_" + name + "_" + std::to_string(serial++));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // Joining with an empty name appends the separator that callers rely on when they add a file
  // name.
  path_ = (dir / "").string();
}

TempDirectory::~TempDirectory() {
  // The overload with an error code does not throw on a failed removal, which matters inside a
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  // A failed ASSERT returns from this function only; the caller carries on.
  ASSERT_NE(out, nullptr) << path;
  const size_t written = std::fwrite(bytes.data(), 1, bytes.size(), out);
  std::fclose(out);
  ASSERT_EQ(written, bytes.size()) << path;
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string ReadBytes(const std::string& path) {
  std::string bytes;
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) return bytes;
  char buffer[4096];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) bytes.append(buffer, got);
  std::fclose(in);
  return bytes;
}

void WriteEncipheredFile(const std::string& path, const std::string& text, const std::string& key) {
  WriteBytes(path, kelda::EncipherDataText(text, key));
}

}  // namespace kelda_test
