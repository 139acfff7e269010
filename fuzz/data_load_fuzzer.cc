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

#include "fuzz_input.h"
#include "kelda/kelda_2223.h"
#include "refdata/reference_data.h"
#include "support/buffer_rules.h"
#include "support/data_files.h"
#include "support/response_shape.h"
#include "support/sample_data.h"
#include "support/test_files.h"

namespace {

constexpr size_t kFiles = sizeof kelda::kDataFiles / sizeof kelda::kDataFiles[0];

std::string folder;
std::vector<std::string> sampleBytes;  // the enciphered sample file of each name
std::vector<std::string> requests;

std::string EncipheredPath(size_t file) { return folder + kelda::kDataFiles[file]; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  folder = kelda_test::MakeTemporaryFolder("kelda-data-fuzz");
  if (folder.empty()) kelda_fuzz::Fail("no temporary folder");
  kelda_test::RemoveAtExit(folder);
  for (size_t file = 0; file < kFiles; ++file) {
    const std::string source = kelda_test::SampleSource(kelda::kDataFiles[file]);
    if (source.empty()) kelda_fuzz::Fail("sample source missing", kelda::kDataFiles[file]);
    sampleBytes.push_back(kelda_test::Encipher(source, kelda::kDefaultDataKey));
    kelda_fuzz::Check(kelda_test::WriteBytes(EncipheredPath(file), sampleBytes.back()),
                      "the sample file is written");
  }
  requests = kelda_test::ExampleSpellRequests();
  requests.push_back(
      R"({"Group":"APC","Spell":{"Id":"S","Episodes":[{"Id":"E1","Age":"0","SEX":"9",)"
      R"("Diagnosis":["Q000","I219"],"Procedure":["K401","Z942","Y534"],"ProcedureOld":["K451"]},)"
      R"({"Id":"E2","SpellId":"S"}]},"ExtraEpisodeItems":["DGVP"]})");
  kelda_fuzz::Check(CS_Prepare(folder.c_str()), "the sample data prepares");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kelda_fuzz::FuzzInput input(data, size);
  const uint8_t choice = input.Byte();
  const uint8_t cut = static_cast<uint8_t>(1 + input.Byte() % 7);
  const size_t file = choice % kFiles;
  std::string bytes = kelda_test::Encipher(input.Rest(), kelda::kDefaultDataKey);
  if ((choice & 0x80) != 0) bytes.resize(bytes.size() >= cut ? bytes.size() - cut : 0);
  kelda_fuzz::Check(kelda_test::WriteBytes(EncipheredPath(file), bytes),
                    "the input file is written");

  CS_Prepare(folder.c_str());
  for (const std::string& request : requests) {
    const kelda_test::FullDocument response =
        kelda_test::WriteFully([&request](char* buffer, uint32_t bufferSize) {
          return CS_Process(0, request.c_str(), buffer, bufferSize);
        });
    kelda_fuzz::Check(response.breach.empty(), "the complete response is fetched", response.breach);
    kelda_fuzz::Check(kelda_test::IsJsonObject(response.text), "the response is one JSON object",
                      response.text);
  }
  kelda_fuzz::Check(kelda_test::WriteBytes(EncipheredPath(file), sampleBytes[file]),
                    "the sample file is restored");
  return 0;
}
