/*
 * Parses a response with RapidJSON and reduces it to a string of member names and value kinds,
 * built by one function that calls itself for nested arrays and objects.
 */
#include "support/response_shape.h"

#include <rapidjson/document.h>

namespace kelda_test {
namespace {

std::string Shape(const rapidjson::Value& value) {
  if (value.IsString()) return "s";
  if (value.IsNumber()) return "n";
  if (value.IsTrue()) return "true";
  if (value.IsFalse()) return "false";
  if (value.IsNull()) return "null";
  if (value.IsArray()) {
    std::string shape = "[";
    std::string previous;
    for (const auto& element : value.GetArray()) {
      std::string next = Shape(element);
      // Compares with the preceding element's shape alone, so ["x","y",1,"z"] becomes [s,n,s]: a
      // kind that returns after another is written again.
      if (next == previous) continue;
      if (!previous.empty()) shape += ',';
      shape += next;
      previous = std::move(next);
    }
    return shape + "]";
  }
  std::string shape = "{";
  for (const auto& member : value.GetObject()) {
    if (shape.size() > 1) shape += ',';
    shape.append(member.name.GetString(), member.name.GetStringLength());
    shape += ':' + Shape(member.value);
  }
  return shape + "}";
}

}  // namespace

bool IsJsonObject(const std::string& text) {
  rapidjson::Document document;
  // The iterative parser keeps its nesting state off the call stack, so a deeply nested text
  // cannot exhaust the stack while it is parsed.
  document.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size());
  return !document.HasParseError() && document.IsObject();
}

std::string ResponseShape(const std::string& response) {
  rapidjson::Document document;
  document.Parse<rapidjson::kParseIterativeFlag>(response.c_str(), response.size());
  if (document.HasParseError()) return "not JSON";
  return Shape(document);
}

}  // namespace kelda_test
