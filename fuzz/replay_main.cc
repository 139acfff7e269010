// Runs a fuzz target over saved inputs without libFuzzer, so the committed
// corpus and the regression inputs run under CTest in any sanitizer build.
//
//   <target>_replay PATH...   each PATH a file or a folder of files
//
// Inputs longer than KELDA_FUZZ_MAX_INPUT bytes are cut to that length, as
// the fuzzer itself is run with -max_len. Exit status 0 when every input ran;
// a failing input aborts inside the target and names itself first.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));

#ifndef KELDA_FUZZ_MAX_INPUT
#define KELDA_FUZZ_MAX_INPUT (1 << 20)
#endif

namespace {

namespace fs = std::filesystem;

bool ReadInput(const fs::path& path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (bytes.size() > KELDA_FUZZ_MAX_INPUT) bytes.resize(KELDA_FUZZ_MAX_INPUT);
  return true;
}

// Files of each folder in name order, so a run is repeatable.
std::vector<fs::path> InputsUnder(const fs::path& root) {
  std::vector<fs::path> inputs;
  std::error_code error;
  if (fs::is_directory(root, error)) {
    for (const auto& entry : fs::recursive_directory_iterator(root, error)) {
      if (entry.is_regular_file(error)) inputs.push_back(entry.path());
    }
    std::sort(inputs.begin(), inputs.end());
  } else {
    inputs.push_back(root);
  }
  return inputs;
}

}  // namespace

int main(int argc, char** argv) {
  if (LLVMFuzzerInitialize != nullptr) LLVMFuzzerInitialize(&argc, &argv);
  size_t ran = 0;
  for (int i = 1; i < argc; ++i) {
    for (const fs::path& input : InputsUnder(argv[i])) {
      std::vector<uint8_t> bytes;
      if (!ReadInput(input, bytes)) {
        std::fprintf(stderr, "cannot read %s\n", input.string().c_str());
        return 1;
      }
      std::fprintf(stderr, "running %s (%zu bytes)\n", input.string().c_str(), bytes.size());
      // A vector of the exact size, so a read past the input is caught.
      std::vector<uint8_t> exact(bytes.begin(), bytes.end());
      LLVMFuzzerTestOneInput(exact.data(), exact.size());
      ++ran;
    }
  }
  std::printf("%zu inputs ran\n", ran);
  return ran == 0 ? 1 : 0;
}
