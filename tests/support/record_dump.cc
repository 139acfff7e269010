/*
 * Flattens field records and error lists into one-line strings, in the order the names or errors
 * are given.
 */
#include "support/record_dump.h"

namespace kelda_test {
namespace {

std::string ListText(const kelda::FieldList& list) {
  std::string text = "[";
  // The inner append returns `text` itself, so the comma goes in ahead of the element: 01A and 02B
  // give [01A,02B], and an empty list gives [].
  for (size_t i = 0; i < list.size(); ++i) (text += i == 0 ? "" : ",") += list[i];
  return text + "]";
}

}  // namespace

std::string FieldsText(const kelda::FieldRecord& record, std::initializer_list<const char*> names) {
  std::string text;
  for (const char* name : names) {
    const kelda::FieldValue* value = record.FindValue(name);
    const kelda::FieldList* list = record.FindList(name);
    if (!text.empty()) text += ' ';
    text += std::string(name) + ':';
    // The dash keeps an absent field apart from one that holds an empty value, which shows nothing
    // after the colon.
    if (value == nullptr && list == nullptr) text += '-';
    if (value != nullptr) text += *value;
    if (value != nullptr && list != nullptr) text += '|';
    if (list != nullptr) text += ListText(*list);
  }
  return text;
}

std::string ErrorsText(const std::pmr::vector<kelda::FieldError>& errors) {
  std::string text;
  for (const kelda::FieldError& error : errors) {
    if (!text.empty()) text += "; ";
    text.append(error.field).append(" ").append(std::to_string(error.code)).append(" '");
    text.append(error.text).append("' [").append(error.index).append("] ");
    text += kelda::ErrorSectionName(error.section);
  }
  return text;
}

}  // namespace kelda_test
