#ifndef KELDA_TESTS_SUPPORT_TEST_FILES_H_
#define KELDA_TESTS_SUPPORT_TEST_FILES_H_

#include <string>

namespace kelda_test {

// Writes `bytes` to `path`, replacing the file; false when it cannot.
bool WriteBytes(const std::string& path, const std::string& bytes);

// The whole content of `path`, or "" when it cannot be read.
std::string ReadBytes(const std::string& path);

// A new empty folder under the system's temporary folder, its name starting
// with `prefix`, ending in '/' as CS_Prepare expects; "" when none could be
// made.
std::string MakeTemporaryFolder(const std::string& prefix);

// Removes `folder` and everything in it when the program exits normally
// (for fuzz targets, which have no end of their own).
void RemoveAtExit(const std::string& folder);

// A temporary folder for the lifetime of the object, removed with it.
// path() is "" when the folder could not be made. Not copyable.
class TemporaryFolder {
 public:
  explicit TemporaryFolder(const std::string& prefix = "kelda-test");
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::string& path() const { return path_; }

 private:
  const std::string path_;
};

}  // namespace kelda_test

#endif  // KELDA_TESTS_SUPPORT_TEST_FILES_H_
