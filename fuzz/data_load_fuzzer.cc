// CS_Prepare over a data folder in which one of the six files is replaced by
// the fuzz input (the sample files are the seeds), then CS_Process on the
// example spells against whatever the load built.
//
// Input: byte 0 picks the file (its value modulo 6, in load order) and
// whether to cut the enciphered file to a length that is not a whole number
// of blocks (bit 7; byte 1 says by how many bytes, 1 to 7). The rest is the
// file's plain CSV text, enciphered with the default key before the load.
//
// Properties: preparation returns (true or false) without a crash, a hang
// or a leak; afterwards every request is answered with one complete JSON
// object. The folder is restored to the sample after each input.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "data_file_names.h"
#include "data_file_writer.h"
#include "example_requests.h"
#include "fuzz_input.h"
#include "kelda/kelda_2223.h"
#include "refdata/reference_data.h"
#include "response_checks.h"

namespace {

using kelda_fuzz::kDataFileNames;
using kelda_fuzz::kDataFiles;

std::string folder;
std::vector<std::string> sampleBytes;  // the enciphered sample file of each name
std::vector<std::string> requests;

std::string EncipheredPath(size_t file) { return folder + kDataFileNames[file] + ".csv.enc"; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  folder = kelda_test::MakeTemporaryFolder("kelda-data-fuzz");
  if (folder.empty()) kelda_fuzz::Fail("no temporary folder");
  kelda_test::RemoveAtExit(folder);
  for (size_t file = 0; file < kDataFiles; ++file) {
    const std::string source = kelda_test::ReadBytes(std::string(KELDA_SAMPLE_SOURCE_DIR) + "/" +
                                                     kDataFileNames[file] + ".csv");
    if (source.empty()) kelda_fuzz::Fail("sample source missing", kDataFileNames[file]);
    sampleBytes.push_back(kelda_test::Encipher(source, kelda::kDefaultDataKey));
    kelda_fuzz::Check(kelda_test::WriteBytes(EncipheredPath(file), sampleBytes.back()),
                      "the sample file is written");
  }
  requests = kelda_fuzz::ExampleRequests(KELDA_EXAMPLE_SPELLS);
  kelda_fuzz::Check(CS_Prepare(folder.c_str()), "the sample data prepares");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kelda_fuzz::FuzzInput input(data, size);
  const uint8_t choice = input.Byte();
  const uint8_t cut = static_cast<uint8_t>(1 + input.Byte() % 7);
  const size_t file = choice % kDataFiles;
  std::string bytes = kelda_test::Encipher(input.Rest(), kelda::kDefaultDataKey);
  if ((choice & 0x80) != 0) bytes.resize(bytes.size() >= cut ? bytes.size() - cut : 0);
  kelda_fuzz::Check(kelda_test::WriteBytes(EncipheredPath(file), bytes),
                    "the input file is written");

  CS_Prepare(folder.c_str());
  kelda_fuzz::AnswerRequests(requests);
  kelda_fuzz::Check(kelda_test::WriteBytes(EncipheredPath(file), sampleBytes[file]),
                    "the sample file is restored");
  return 0;
}
