#include "model/field_error.h"

#include <utility>

namespace kelda {

const char* ErrorSectionName(ErrorSection section) {
  return section == ErrorSection::Spell ? "spell" : "episode";
}

FieldError::FieldError(std::string field_name, std::string value, int32_t message_code,
                       ErrorSection error_section)
    : field(std::move(field_name)),
      text(std::move(value)),
      code(message_code),
      section(error_section) {}

FieldError::FieldError(std::string field_name, std::string value, int32_t position,
                       int32_t message_code)
    : field(std::move(field_name)),
      text(std::move(value)),
      index(std::to_string(position)),
      code(message_code),
      section(ErrorSection::Episode) {}

FieldError::FieldError(std::string field_name, std::string message)
    : field(std::move(field_name)),
      text(std::move(message)),
      code(kFreeTextCode),
      section(ErrorSection::Episode) {}

bool operator==(const FieldError& a, const FieldError& b) {
  return a.field == b.field && a.text == b.text && a.index == b.index && a.code == b.code &&
         a.section == b.section;
}

}  // namespace kelda
