/*
 * Reads and writes whole files as raw bytes and makes temporary folders, which are removed either
 * by the object that owns them or by a handler run at exit. Failures come back as false or ""
 * rather than as exceptions from the file calls.
 */
#include "support/test_files.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace kelda_test {
namespace {

std::vector<std::string>& FoldersToRemove() {
  static std::vector<std::string> folders;
  return folders;
}

void RemoveFolders() {
  for (const std::string& folder : FoldersToRemove()) {
    std::error_code error;
    // With an error code, a folder that cannot be removed does not throw out of the exit handler,
    // and the remaining ones still get their turn.
    std::filesystem::remove_all(folder, error);
  }
}

}  // namespace

bool WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open also ends here as false, since the write then does nothing.
  return static_cast<bool>(out);
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string MakeTemporaryFolder(const std::string& prefix) {
  std::error_code error;
  const std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) return "";
  std::string pattern = (base / (prefix + "-XXXXXX")).string();
  // The name is filled in over the X's in place, which takes a writable array ending in a NUL.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
#ifdef _WIN32
  // The Windows C runtime has no mkdtemp: take a free name, then create it.
  if (_mktemp(name.data()) == nullptr || !std::filesystem::create_directory(name.data(), error)) {
    return "";
  }
#else
  if (mkdtemp(name.data()) == nullptr) return "";
#endif
  return std::string(name.data()) + "/";
}

void RemoveAtExit(const std::string& folder) {
  // Asking for the list first constructs it before the handler is registered. Exit works in
  // reverse order, so RemoveFolders runs while the list still exists. The empty test registers the
  // handler once, on the first folder.
  if (FoldersToRemove().empty()) std::atexit(RemoveFolders);
  FoldersToRemove().push_back(folder);
}

TemporaryFolder::TemporaryFolder(const std::string& prefix) : path_(MakeTemporaryFolder(prefix)) {}

TemporaryFolder::~TemporaryFolder() {
  if (path_.empty()) return;
  std::error_code error;
  std::filesystem::remove_all(path_, error);
}

}  // namespace kelda_test
