#ifndef KELDA_TESTS_ROBUSTNESS_HOSTILE_REQUEST_TABLE_H_
#define KELDA_TESTS_ROBUSTNESS_HOSTILE_REQUEST_TABLE_H_

// Requests a host might pass by mistake or by malice, with what the answer
// must be: the hostile-request test checks each, and the differential
// answers check records each answer whole.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace kelda_test {

enum class Answer {
  EmptyObject,  // "{}": not a grouping request
  Response,     // a full response, beginning with "Success"
};

struct HostileRequest {
  const char* name;
  // Made when the row runs, so that only one large request is held at a time
  // (the tests also run in 32-bit processes).
  std::function<std::string()> request;
  Answer answer;
  std::vector<std::string> contains;  // texts the response must hold
  size_t atLeast = 0;                 // the response's minimum length
};

std::vector<HostileRequest> HostileRequestTable();

}  // namespace kelda_test

#endif  // KELDA_TESTS_ROBUSTNESS_HOSTILE_REQUEST_TABLE_H_
