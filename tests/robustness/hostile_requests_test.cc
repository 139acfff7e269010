// Requests a host might pass by mistake or by malice: each is answered with a
// complete JSON object, without a crash, a hang or a write outside the
// buffer. Parsing is iterative, so the nesting depth is bounded by memory,
// not by the stack (this runs under AddressSanitizer too, whose frames are
// larger).
#include <string>

#include <gtest/gtest.h>

#include "hostile_request_table.h"
#include "kelda/kelda_2223.h"
#include "support/plugin_answers.h"
#include "support/response_shape.h"

namespace {

using kelda_test::Answer;
using kelda_test::HostileRequest;
using kelda_test::HostileRequestTable;

using HostileRequests = kelda_test::SamplePreparedTest;

TEST_F(HostileRequests, AreAnsweredWithACompleteObject) {
  for (const HostileRequest& row : HostileRequestTable()) {
    SCOPED_TRACE(row.name);
    const std::string response = kelda_test::ProcessFully(row.request());
    if (row.answer == Answer::EmptyObject) {
      EXPECT_EQ(response, "{}");
      continue;
    }
    EXPECT_EQ(response.compare(0, 11, R"({"Success":)"), 0) << response.substr(0, 200);
    EXPECT_TRUE(kelda_test::IsJsonObject(response)) << response.substr(0, 200);
    EXPECT_GE(response.size(), row.atLeast);
    for (const std::string& text : row.contains) {
      EXPECT_NE(response.find(text), std::string::npos)
          << "missing " << text.substr(0, 80) << " in " << response.substr(0, 200);
    }
  }
}

}  // namespace
