// CS_Process on any request text and buffer size, with the sample data
// prepared once before the first input.
//
// Input: byte 0 chooses how the buffer size is derived (low two bits) and
// whether the request or the buffer is null (bits 6 and 7), bytes 1-2 are a
// size parameter, and the rest is the request text, read as the host's
// NUL-terminated text (up to its first NUL).
//
// Properties: the complete response parses as one JSON object; a buffer of
// the derived size follows the buffer rule (support/buffer_rules.h) against it;
// a null buffer returns 0; a malformed request is answered "{}".
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz_data_folder.h"
#include "fuzz_input.h"
#include "kelda/kelda_2223.h"
#include "support/buffer_rules.h"
#include "support/response_shape.h"

namespace {

constexpr uint32_t kMinimumBufferSize = 256;

uint32_t DeriveBufferSize(uint8_t how, uint16_t parameter, uint32_t length) {
  switch (how & 3) {
    case 0:  // around the minimum
      return parameter % 512u;
    case 1:  // around the response length: length - 2 .. length + 3
      return (length >= 2 ? length - 2 : 0u) + parameter % 6u;
    case 2:
      return parameter;
    default:  // plenty of room
      return length + 1 + parameter;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string directory = kelda_fuzz::FuzzDataFolder();
  if (directory.empty() || !CS_Prepare(directory.c_str())) {
    std::fprintf(stderr, "warning: sample data not prepared (%s); fuzzing unprepared\n",
                 directory.c_str());
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kelda_fuzz::FuzzInput input(data, size);
  const uint8_t how = input.Byte();
  const uint16_t parameter = input.Word();
  const std::string text = input.Rest();
  const char* request = (how & 0x80) != 0 && text.empty() ? nullptr : text.c_str();

  if ((how & 0x40) != 0) {
    kelda_fuzz::Check(CS_Process(0, request, nullptr, parameter) == 0, "a null buffer returns 0");
  }

  auto process = [request](char* buffer, uint32_t bufferSize) {
    return CS_Process(0, request, buffer, bufferSize);
  };
  const kelda_test::FullDocument response = kelda_test::WriteFully(process);
  kelda_fuzz::Check(response.breach.empty(), "the complete response is fetched", response.breach);
  const std::string& full = response.text;
  kelda_fuzz::Check(kelda_test::IsJsonObject(full), "the response is one JSON object", full);
  if (request == nullptr || !kelda_test::IsJsonObject(request)) {
    kelda_fuzz::Check(full == "{}", "a request that is not an object is answered {}", full);
  }

  const uint32_t bufferSize = DeriveBufferSize(how, parameter, static_cast<uint32_t>(full.size()));
  const std::string breach =
      kelda_test::BufferRuleBreach(process, full, bufferSize, kMinimumBufferSize);
  kelda_fuzz::Check(breach.empty(), "the buffer rule holds", breach);
  return 0;
}
