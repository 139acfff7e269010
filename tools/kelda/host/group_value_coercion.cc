/*
 * Turns one JSON value into the text, or list of texts, that a field expects, or says why it
 * cannot. CoerceValue sorts out missing values and the shape first, then passes each scalar to
 * SingleText, which sends numbers on to NumberText. A refusal at any depth writes its reason into
 * the same `refusal` string and ends the whole conversion. Accepted text goes through SetText into
 * values that live in the caller's allocator.
 */
#include "group_value_coercion.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace kelda_tool {
namespace {

// Integral doubles up to this magnitude are exact.
constexpr double kLargestExactDouble = 9007199254740991.0;

bool IsMissing(const rapidjson::Value& value) {
  return value.IsNull() || (value.IsDouble() && std::isnan(value.GetDouble()));
}

// Shows the offending number in a refusal as JSON text. The flag lets the writer put out
// infinities, which it rejects by default.
std::string Written(const rapidjson::Value& value) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>,
                    rapidjson::CrtAllocator, rapidjson::kWriteNanAndInfFlag>
      writer(buffer);
  value.Accept(writer);
  return std::string(buffer.GetString(), buffer.GetSize());
}

// The decimal text of a number, or false with `refusal` set.
bool NumberText(const rapidjson::Value& value, bool leadingZeros, std::string& text,
                std::string& refusal) {
  // Tested before anything else about the number: once parsed, 5 and 05 look the same, so even 45
  // is refused in such a field.
  if (leadingZeros) {
    refusal = "the number " + Written(value) +
              " in a field whose codes have leading zeros cannot tell \"5\" from \"05\"; give "
              "the codes as text";
    return false;
  }
  // Integers leave through these two branches with all 64 bits kept, the second one taking the
  // negatives. Only doubles reach the tests below.
  if (value.IsUint64()) {
    text = std::to_string(value.GetUint64());
    return true;
  }
  if (value.IsInt64()) {
    text = std::to_string(value.GetInt64());
    return true;
  }
  double number = value.GetDouble();
  // Infinity has to be caught first, since it equals its own floor and would pass the fraction
  // test.
  if (std::isinf(number)) {
    refusal = Written(value) + " is not a code";
    return false;
  }
  if (number != std::floor(number)) {
    refusal = "the number " + Written(value) + " has a fraction";
    return false;
  }
  // From 2**53 on, neighbouring integers can share one double: 9007199254740993 becomes
  // 9007199254740992.
  if (std::fabs(number) > kLargestExactDouble) {
    refusal = "the number " + Written(value) +
              " is beyond 2**53, where its digits may not be the ones that were written";
    return false;
  }
  // The bound above keeps the cast within long long; 45.0 gives "45" and -0.0 gives "0".
  text = std::to_string(static_cast<long long>(number));
  return true;
}

// A scalar where one text is expected.
bool SingleText(const rapidjson::Value& value, bool leadingZeros, std::string& text,
                std::string& refusal) {
  // Callers have already ruled out null and NaN. Text is taken as it stands whatever
  // `leadingZeros` says; the flag matters only to numbers.
  if (value.IsString()) {
    text.assign(value.GetString(), value.GetStringLength());
    return true;
  }
  if (value.IsBool()) {
    refusal = std::string("the boolean ") + (value.GetBool() ? "true" : "false") + " is not a code";
    return false;
  }
  if (value.IsNumber()) return NumberText(value, leadingZeros, text, refusal);
  refusal = value.IsObject() ? "an object is not text" : "a list where a single value is expected";
  return false;
}

void SetText(rapidjson::Value& target, const std::string& text,
             rapidjson::MemoryPoolAllocator<>& allocator) {
  // Given the allocator, SetString copies the characters. Without the copy the value would point
  // into `text`, which the callers overwrite or destroy.
  target.SetString(text.c_str(), static_cast<rapidjson::SizeType>(text.size()), allocator);
}

}  // namespace

// Read `converted` only after Converted: a list refused halfway leaves the elements done so far in
// it. `refusal` is written only along with Refused.
Coercion CoerceValue(const rapidjson::Value& value, bool list, bool leadingZeros,
                     rapidjson::Value& converted, rapidjson::MemoryPoolAllocator<>& allocator,
                     std::string& refusal) {
  if (IsMissing(value)) return Coercion::Absent;
  std::string text;
  if (!list) {
    if (value.IsString()) return Coercion::Unchanged;
    if (value.IsArray()) {
      refusal = "a list where a single value is expected";
      return Coercion::Refused;
    }
    if (!SingleText(value, leadingZeros, text, refusal)) return Coercion::Refused;
    SetText(converted, text, allocator);
    return Coercion::Converted;
  }
  if (value.IsObject()) {
    refusal = "an object where a list is expected";
    return Coercion::Refused;
  }
  if (!value.IsArray()) {
    if (!SingleText(value, leadingZeros, text, refusal)) return Coercion::Refused;
    converted.SetArray();
    rapidjson::Value element;
    SetText(element, text, allocator);
    converted.PushBack(element, allocator);
    return Coercion::Converted;
  }
  // A first pass looks for anything but text, so a list of texts, or an empty one, is not rebuilt.
  // ["A", 5] fails it and becomes ["A", "5"].
  bool allText = true;
  for (const auto& element : value.GetArray()) allText = allText && element.IsString();
  if (allText) return Coercion::Unchanged;
  converted.SetArray();
  for (const auto& element : value.GetArray()) {
    // A whole member can be Absent, but an element cannot, because positions count: dropping the
    // null from ["A", null, "B"] would make "B" second.
    if (IsMissing(element)) {
      refusal =
          "a list holding a missing element: leaving it out would move the later codes up; "
          "write \"\" for an empty position";
      return Coercion::Refused;
    }
    if (element.IsArray() || element.IsObject()) {
      refusal = "a list holding a list or an object";
      return Coercion::Refused;
    }
    if (!SingleText(element, leadingZeros, text, refusal)) return Coercion::Refused;
    rapidjson::Value item;
    SetText(item, text, allocator);
    converted.PushBack(item, allocator);
  }
  return Coercion::Converted;
}

}  // namespace kelda_tool
