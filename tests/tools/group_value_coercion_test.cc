// --coerce against the table of cases shared with the Python package.
#include "group_value_coercion.h"

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "group_mode_schema.h"

namespace kelda_tool {
namespace {

// A path that cannot be opened gives an empty string and no error here. For the case table, the
// parse check after it then stops the test, since empty text is not JSON.
std::string ReadText(const char* path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Comparing written JSON makes the number type count: 1 and 1.0 are equal as numbers but differ as
// text.
std::string Written(const rapidjson::Value& value) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  value.Accept(writer);
  return std::string(buffer.GetString(), buffer.GetSize());
}

TEST(CoerceValue, FollowsTheSharedTableOfCases) {
  GroupSchema schema;
  std::string error;
  ASSERT_TRUE(GroupSchema::Read(ReadText(KELDA_GOLDEN_SCHEMA), schema, error)) << error;
  rapidjson::Document cases;
  // The table holds NaN and Infinity, as the Python writer writes them;
  // --coerce parses requests with the same flags.
  cases.Parse<rapidjson::kParseNanAndInfFlag | rapidjson::kParseFullPrecisionFlag>(
      ReadText(KELDA_COERCION_CASES).c_str());
  ASSERT_FALSE(cases.HasParseError());
  ASSERT_TRUE(cases.IsArray());
  ASSERT_GT(cases.Size(), 0u);
  for (const auto& row : cases.GetArray()) {
    SCOPED_TRACE(row["name"].GetString());
    const bool list = std::string(row["kind"].GetString()) == "list";
    const std::string field = row["field"].GetString();
    rapidjson::MemoryPoolAllocator<> allocator;
    rapidjson::Value converted;
    std::string refusal;
    Coercion result = CoerceValue(row["value"], list, schema.HasLeadingZeros(field), converted,
                                  allocator, refusal);
    // Only the presence of "refused" matters. The wording of the refusal is free, but it must not
    // be empty.
    if (row.HasMember("refused")) {
      EXPECT_EQ(result, Coercion::Refused);
      EXPECT_FALSE(refusal.empty());
      continue;
    }
    const rapidjson::Value& expect = row["expect"];
    // The string "absent" is a marker, so no row can expect that text as a converted value.
    if (expect.IsString() && std::string(expect.GetString()) == "absent") {
      EXPECT_EQ(result, Coercion::Absent);
      continue;
    }
    // A failure here ends the whole test, leaving later rows unchecked.
    ASSERT_TRUE(result == Coercion::Unchanged || result == Coercion::Converted) << refusal;
    // For Unchanged the result is the row's own value, and `converted` is not consulted.
    EXPECT_EQ(Written(result == Coercion::Unchanged ? row["value"] : converted), Written(expect));
  }
}

}  // namespace
}  // namespace kelda_tool
