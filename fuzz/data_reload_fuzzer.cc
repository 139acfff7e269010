// All six reference files from one input, prepared twice in a row: the
// second preparation of the same files must answer as the first did.
//
// Input: byte 0, bit i (0 to 5): file i (in load order) is left out of the
// folder. The rest is split at each byte 0x1E into the plain CSV texts of
// the six files, in load order (a missing part is an empty file), each
// enciphered with the default key. Seeds: the sample files so joined.
//
// Properties: both preparations return the same; after each, every example
// request is answered with the same response, one JSON object, and
// CS_GetSchema gives the same document.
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

constexpr size_t kDataFiles = sizeof kelda::kDataFiles / sizeof kelda::kDataFiles[0];

constexpr char kPartSeparator = '\x1e';

std::string folder;
std::vector<std::string> requests;

std::string EncipheredPath(size_t file) { return folder + kelda::kDataFiles[file]; }

std::vector<std::string> SplitParts(const std::string& text) {
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (c == kPartSeparator && parts.size() < kDataFiles) {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  parts.resize(kDataFiles);
  return parts;
}

// The complete response of the plug-in to each request, one a line; fails
// when one is not fetched whole or is not a single JSON object.
std::string AnswerRequests() {
  std::string answers;
  for (const std::string& request : requests) {
    const kelda_test::FullDocument response =
        kelda_test::WriteFully([&request](char* buffer, uint32_t bufferSize) {
          return CS_Process(0, request.c_str(), buffer, bufferSize);
        });
    kelda_fuzz::Check(response.breach.empty(), "the complete response is fetched", response.breach);
    kelda_fuzz::Check(kelda_test::IsJsonObject(response.text), "the response is one JSON object",
                      response.text);
    answers += response.text + "\n";
  }
  return answers;
}

// What the plug-in answers after a preparation: its result, every request's
// response and the schema, one per line.
std::string PrepareAndAnswer() {
  std::string answers = CS_Prepare(folder.c_str()) ? "prepared\n" : "not prepared\n";
  answers += AnswerRequests();
  answers += kelda_test::WriteFully([](char* buffer, uint32_t bufferSize) {
               return CS_GetSchema(buffer, bufferSize);
             }).text;
  return answers;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  folder = kelda_test::MakeTemporaryFolder("kelda-reload-fuzz");
  if (folder.empty()) kelda_fuzz::Fail("no temporary folder");
  kelda_test::RemoveAtExit(folder);
  requests = kelda_test::ExampleSpellRequests();
  requests.push_back(
      R"({"Group":"APC","Spell":{"Id":"S","Episodes":[{"Id":"E1","Age":"0","SEX":"9",)"
      R"("Diagnosis":["Q000","I219"],"Procedure":["K401","Z942","Y534"],"ProcedureOld":["K451"]},)"
      R"({"Id":"E2","SpellId":"S"}]},"ExtraEpisodeItems":["DGVP"]})");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kelda_fuzz::FuzzInput input(data, size);
  const uint8_t leftOut = input.Byte();
  const std::vector<std::string> parts = SplitParts(input.Rest());
  for (size_t file = 0; file < kDataFiles; ++file) {
    std::remove(EncipheredPath(file).c_str());
    if ((leftOut >> file & 1) != 0) continue;
    kelda_fuzz::Check(
        kelda_test::WriteBytes(EncipheredPath(file),
                               kelda_test::Encipher(parts[file], kelda::kDefaultDataKey)),
        "the input file is written");
  }
  const std::string first = PrepareAndAnswer();
  const std::string second = PrepareAndAnswer();
  kelda_fuzz::Check(second == first, "preparing the same data again gives the same answers",
                    "first:\n" + first + "\nsecond:\n" + second);
  return 0;
}
