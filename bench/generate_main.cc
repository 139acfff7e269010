// kelda_bench_generate: writes a synthetic national-scale release and its
// workload, deterministic from a seed.
//
//   kelda_bench_generate --out DIR [--seed N] [--spells N]
//
// DIR/plain/ receives the six CSV files, DIR/ the same files enciphered
// with the default data key (ready for CS_Prepare), DIR/workload.jsonl the
// spells, one request per line.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "refdata/data_file_codec.h"
#include "refdata/reference_data.h"
#include "release_generator.h"

namespace {

// Each name is read back from the plain folder after WriteRelease, so a file it does not write
// there ends the run with an error.
constexpr const char* kFiles[] = {"ValidationLists.csv",   "Lists.csv",
                                  "RuleDefs.csv",          "TriggerAndRulesToHrg.csv",
                                  "ServiceLineToNPoC.csv", "ServiceLineToOutputCode.csv"};

// Appends to `text` without clearing it, so the caller must pass an empty string.
bool ReadAll(const std::string& path, std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  char chunk[1 << 16];
  std::size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
  return std::fclose(file) == 0;
}

bool WriteAll(const std::string& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  // The result is kept so that the file is closed even after a short write; closing also flushes
  // buffered data, so its failure counts as a failed write.
  bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && ok;
}

int Usage() {
  std::fprintf(stderr, "usage: kelda_bench_generate --out DIR [--seed N] [--spells N]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  kelda_bench::ReleaseShape shape;
  std::string out;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Every option takes a value, so an argument in last place is refused before its name is
    // looked at.
    if (i + 1 >= argc) return Usage();
    if (arg == "--out") {
      out = argv[++i];
    } else if (arg == "--seed") {
      shape.seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (arg == "--spells") {
      shape.spells = std::atoi(argv[++i]);
    } else {
      return Usage();
    }
  }
  // Zero spells are accepted; only a missing folder or a negative count is refused.
  if (out.empty() || shape.spells < 0) return Usage();
  if (out.back() != '/') out += '/';
  std::string plain = out + "plain/";
  // mkdir creates one level only, so the outer folder comes first. The results are not checked,
  // which lets an existing folder be used again.
  mkdir(out.c_str(), 0777);
  mkdir(plain.c_str(), 0777);

  std::string error;
  // Must come before the loop, which enciphers the files written here.
  if (!kelda_bench::WriteRelease(shape, plain, out + "workload.jsonl", error)) {
    std::fprintf(stderr, "kelda_bench_generate: %s\n", error.c_str());
    return 1;
  }
  for (const char* name : kFiles) {
    // A fresh string for each file, because ReadAll appends.
    std::string text;
    std::string source = plain + name;
    std::string target = out + name + ".enc";
    // A failed read skips the write. "Lists.csv" becomes "Lists.csv.enc" in the outer folder; the
    // workload is not enciphered.
    if (!ReadAll(source, text) ||
        !WriteAll(target, kelda::EncipherDataText(text, kelda::kDefaultDataKey))) {
      std::fprintf(stderr, "kelda_bench_generate: cannot encipher %s\n", source.c_str());
      return 1;
    }
  }
  std::printf("release in %s, workload %sworkload.jsonl (%d spells, seed %llu)\n", out.c_str(),
              out.c_str(), shape.spells, static_cast<unsigned long long>(shape.seed));
  return 0;
}
