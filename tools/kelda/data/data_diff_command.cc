/*
 * Compares two releases of the reference data and turns the outcome into an exit code. Each folder
 * is first brought to one form, enciphered files: where those are not complete, the plain CSV
 * sources are enciphered into a scratch folder, so that one loader reads both releases. The key is
 * resolved once, before any file is touched, and serves both sides. The two loaded tables then go
 * to DiffReleases, whose text is printed and whose count of differences decides between 0 and 1.
 */
#include "data_diff_command.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

#include "data_key.h"
#include "data_release_diff.h"
#include "platform.h"
#include "refdata/data_file_codec.h"
#include "refdata/reference_data.h"

namespace kelda_tool {
namespace {

namespace fs = std::filesystem;

// A temporary folder, removed with the object.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::error_code error;
    std::random_device random;
    // create_directory returns false without an error when the name is already taken, so another
    // random name is tried. Only a folder created here is stored, which keeps the destructor from
    // removing someone else's; after 100 failures path_ stays empty.
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      fs::path candidate =
          fs::temp_directory_path(error) / ("kelda-diff-" + std::to_string(random()));
      if (!error && fs::create_directory(candidate, error) && !error) path_ = candidate;
    }
  }
  ~TemporaryFolder() {
    std::error_code error;
    if (!path_.empty()) fs::remove_all(path_, error);
  }
  // A copy would remove the same folder a second time, possibly while the other object still uses
  // it.
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

bool AllSix(const fs::path& folder, bool sources) {
  std::error_code error;
  for (const char* name : kelda::kDataFiles) {
    std::string file = name;
    // Drops the ".enc" ending: "Lists.csv.enc" is looked for as "Lists.csv".
    if (sources) file.resize(file.size() - 4);
    if (!fs::is_regular_file(folder / file, error)) return false;
  }
  return true;
}

// Loads the release of `folder` into `data`. False with a message on
// standard error when it cannot be read at all.
bool LoadRelease(const std::string& folder, const DataKey& key, kelda::ReferenceData& data,
                 TemporaryFolder& scratch) {
  const fs::path path = FileSystemPath(folder);
  std::string directory = WithTrailingSeparator(folder);
  // The enciphered files win when a folder holds both forms; the sources count only when at least
  // one of the six is absent.
  if (!AllSix(path, false)) {
    if (!AllSix(path, true)) {
      std::fprintf(stderr,
                   "kelda data diff: %s holds neither the six data files (.csv.enc) nor their "
                   "six CSV sources\n",
                   folder.c_str());
      return false;
    }
    if (scratch.path().empty()) {
      std::fprintf(stderr, "kelda data diff: cannot create a temporary folder\n");
      return false;
    }
    for (const char* name : kelda::kDataFiles) {
      std::string source = name;
      source.resize(source.size() - 4);
      std::ifstream in(path / source, std::ios::binary);
      const std::string text((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
      std::ofstream out(scratch.path() / name, std::ios::binary);
      out << kelda::EncipherDataText(text, key.key);
      // Stream buffer iterators leave the state of `in` alone, so reaching the end of the file
      // does not count as a failure here, while a source that did not open does.
      if (!in || !out) {
        std::fprintf(stderr, "kelda data diff: cannot read %s\n", Utf8Path(path / source).c_str());
        return false;
      }
    }
    directory = WithTrailingSeparator(Utf8Path(scratch.path()));
  }
  data.dataKey = key.key;
  const kelda::LoadResult result = data.Load(PluginPath(directory));
  if (!result.ok()) {
    std::fprintf(stderr,
                 "kelda data diff: warning: %s does not load completely (`kelda data check` "
                 "says why); compared as far as it loaded\n",
                 folder.c_str());
  }
  return true;
}

}  // namespace

int RunDataDiff(const DataDiffOptions& options) {
  DataKey key;
  std::string error;
  if (!ResolveDataKey(options.keyFile, key, error)) {
    std::fprintf(stderr, "kelda data diff: %s\n", error.c_str());
    return 2;
  }
  kelda::ReferenceData before;
  kelda::ReferenceData after;
  // Each release needs its own folder, because both would write the same six file names. Both are
  // removed on every return below.
  TemporaryFolder beforeScratch;
  TemporaryFolder afterScratch;
  if (!LoadRelease(options.before, key, before, beforeScratch) ||
      !LoadRelease(options.after, key, after, afterScratch)) {
    return 2;
  }
  const ReleaseDiff diff = DiffReleases(before, after, options.all);
  std::printf("Changes from %s to %s\n%s", options.before.c_str(), options.after.c_str(),
              diff.text.c_str());
  // Output is buffered, so a full disk may show only at the flush; without this test the exit code
  // would vouch for a listing nobody received.
  if (std::fflush(stdout) != 0) {
    std::fprintf(stderr, "kelda data diff: writing standard output failed\n");
    return 2;
  }
  return diff.differences == 0 ? 0 : 1;
}

}  // namespace kelda_tool
