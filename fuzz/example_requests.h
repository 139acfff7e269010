#ifndef KELDA_FUZZ_EXAMPLE_REQUESTS_H_
#define KELDA_FUZZ_EXAMPLE_REQUESTS_H_

#include <sstream>
#include <string>
#include <vector>

#include "data_file_writer.h"
#include "fuzz_input.h"
#include "kelda/kelda_2223.h"
#include "response_checks.h"

namespace kelda_fuzz {

// The requests the data targets send after each load: every example spell
// of `spellsFile` (one JSON request a line) and one spell that reaches the
// odd paths (a code of every kind, an "Old" list, an episode without fields).
inline std::vector<std::string> ExampleRequests(const std::string& spellsFile) {
  std::vector<std::string> requests;
  std::istringstream spells(kelda_test::ReadBytes(spellsFile));
  for (std::string line; std::getline(spells, line);) {
    if (!line.empty()) requests.push_back(line);
  }
  requests.push_back(
      R"({"Group":"APC","Spell":{"Id":"S","Episodes":[{"Id":"E1","Age":"0","SEX":"9",)"
      R"("Diagnosis":["Q000","I219"],"Procedure":["K401","Z942","Y534"],"ProcedureOld":["K451"]},)"
      R"({"Id":"E2","SpellId":"S"}]},"ExtraEpisodeItems":["DGVP"]})");
  return requests;
}

// The complete response of the plug-in to each request, one a line; fails
// when one is not a single JSON object.
inline std::string AnswerRequests(const std::vector<std::string>& requests) {
  std::string answers;
  for (const std::string& request : requests) {
    const std::string response = WriteFully([&request](char* buffer, uint32_t bufferSize) {
      return CS_Process(0, request.c_str(), buffer, bufferSize);
    });
    Check(IsJsonObject(response), "the response is one JSON object", response);
    answers += response + "\n";
  }
  return answers;
}

}  // namespace kelda_fuzz

#endif  // KELDA_FUZZ_EXAMPLE_REQUESTS_H_
