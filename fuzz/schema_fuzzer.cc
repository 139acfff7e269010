// CS_GetSchema on any buffer size, in each state of the processor that a
// host can reach in turn: before any preparation, prepared with the sample
// data, and after a later preparation that failed.
//
// Input: byte 0 picks the state (taken in the order above; a state once
// left is not returned to, except by preparing the sample data again) and a
// null buffer (bit 7); bytes 1-4 are the buffer size parameter.
//
// Properties: the document is one JSON object and is the same on every call
// in one state; a buffer of the derived size follows the buffer rules; a null
// buffer stores nothing and returns the full length.
#include <cstdint>
#include <string>

#include "fuzz_data_folder.h"
#include "fuzz_input.h"
#include "kelda/kelda_2223.h"
#include "support/buffer_rules.h"
#include "support/response_shape.h"

namespace {

enum class State { Unprepared, Prepared, FailedReload };

State current = State::Unprepared;

void MoveTo(uint8_t wanted) {
  const std::string directory = kelda_fuzz::FuzzDataFolder();
  switch (wanted % 3) {
    case 1:
      if (current != State::Prepared && !directory.empty()) {
        CS_Prepare(directory.c_str());
        current = State::Prepared;
      }
      break;
    case 2:
      if (current == State::Prepared) {
        CS_Prepare((directory + "no-such-folder/").c_str());
        current = State::FailedReload;
      }
      break;
    default:
      break;
  }
}

uint32_t DeriveBufferSize(uint32_t parameter, uint32_t length) {
  // Mostly sizes near and below the document length, sometimes anything.
  if ((parameter & 0x80000000u) != 0) return parameter & 0xfffffu;
  return parameter % (length + 16);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kelda_fuzz::FuzzInput input(data, size);
  const uint8_t choice = input.Byte();
  const uint32_t low = input.Word();
  const uint32_t parameter = low | (static_cast<uint32_t>(input.Word()) << 16);
  MoveTo(choice);

  auto schema = [](char* buffer, uint32_t bufferSize) { return CS_GetSchema(buffer, bufferSize); };
  const kelda_test::FullDocument document = kelda_test::WriteFully(schema);
  kelda_fuzz::Check(document.breach.empty(), "the complete schema is fetched", document.breach);
  const std::string& full = document.text;
  kelda_fuzz::Check(kelda_test::IsJsonObject(full), "the schema is one JSON object", full);
  kelda_fuzz::Check(kelda_test::WriteFully(schema).text == full,
                    "the schema is the same every call");

  if ((choice & 0x80) != 0) {
    kelda_fuzz::Check(CS_GetSchema(nullptr, parameter) == full.size(),
                      "a null buffer returns the full length");
  }
  const std::string breach = kelda_test::BufferRuleBreach(
      schema, full, DeriveBufferSize(parameter, static_cast<uint32_t>(full.size())), 0);
  kelda_fuzz::Check(breach.empty(), "the buffer rule holds", breach);
  return 0;
}
