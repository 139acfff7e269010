/*
 * Builds error records whose three strings live in the memory of the allocator passed in, so an
 * error can share the memory of the container that holds it. The constructors differ in how they
 * fill index, code and section, and equality compares all five members.
 */
#include "model/field_error.h"

#include <charconv>
#include <utility>

namespace kelda {

const char* ErrorSectionName(ErrorSection section) {
  return section == ErrorSection::Spell ? "spell" : "episode";
}

FieldError::FieldError(std::string_view field_name, std::string_view value, int32_t message_code,
                       ErrorSection error_section, const allocator_type& allocator)
    : field(field_name, allocator),
      text(value, allocator),
      index(allocator),
      code(message_code),
      section(error_section) {}

FieldError::FieldError(std::string_view field_name, std::string_view value, int32_t position,
                       int32_t message_code, const allocator_type& allocator)
    : field(field_name, allocator),
      text(value, allocator),
      index(allocator),
      code(message_code),
      section(ErrorSection::Episode) {
  // An int32_t needs at most 11 characters ("-2147483648"), so the conversion cannot run out of
  // room. to_chars writes no terminator, so the length comes from the end pointer it returns.
  char digits[16];
  const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, position);
  index.assign(digits, written.ptr);
}

FieldError::FieldError(std::string_view field_name, std::string_view message,
                       const allocator_type& allocator)
    : field(field_name, allocator),
      text(message, allocator),
      index(allocator),
      code(kFreeTextCode),
      section(ErrorSection::Episode) {}

FieldError::FieldError(const FieldError& other, const allocator_type& allocator)
    : field(other.field, allocator),
      text(other.text, allocator),
      index(other.index, allocator),
      code(other.code),
      section(other.section) {}

// A string is taken over only when both allocators are equal; otherwise its characters are copied,
// which can throw, so this constructor is not noexcept.
FieldError::FieldError(FieldError&& other, const allocator_type& allocator)
    : field(std::move(other.field), allocator),
      text(std::move(other.text), allocator),
      index(std::move(other.index), allocator),
      code(other.code),
      section(other.section) {}

bool operator==(const FieldError& a, const FieldError& b) {
  return a.field == b.field && a.text == b.text && a.index == b.index && a.code == b.code &&
         a.section == b.section;
}

}  // namespace kelda
