#ifndef KELDA_MODEL_FIELD_ERROR_H_
#define KELDA_MODEL_FIELD_ERROR_H_

#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <string>
#include <string_view>

namespace kelda {

enum class ErrorSection : int32_t { Episode = 0, Spell = 1 };

// "episode" or "spell".
const char* ErrorSectionName(ErrorSection section);

// Message codes of the error message table that this system raises.
inline constexpr int32_t kFreeTextCode = 1;
inline constexpr int32_t kBlankCode = 2;
inline constexpr int32_t kInvalidCode = 3;

// One coded error attached to a record. A free-text error (code 1) carries
// its message in `text`; every other code indexes ErrorMessages() and `text`
// is the offending value.
struct FieldError {
  using allocator_type = std::pmr::polymorphic_allocator<std::byte>;

  // Value error.
  FieldError(std::string_view field_name, std::string_view value, int32_t message_code,
             ErrorSection error_section, const allocator_type& allocator = {});
  // Positioned value error: `index` is `position` in decimal; section Episode.
  FieldError(std::string_view field_name, std::string_view value, int32_t position,
             int32_t message_code, const allocator_type& allocator = {});
  // Free-text error: code 1, section Episode.
  FieldError(std::string_view field_name, std::string_view message,
             const allocator_type& allocator = {});
  FieldError(const FieldError& other, const allocator_type& allocator);
  FieldError(FieldError&& other, const allocator_type& allocator);
  FieldError(const FieldError&) = default;
  FieldError(FieldError&&) = default;
  FieldError& operator=(const FieldError&) = default;
  FieldError& operator=(FieldError&&) = default;

  std::pmr::string field;
  std::pmr::string text;
  std::pmr::string index;
  int32_t code;
  ErrorSection section;
};

bool operator==(const FieldError& a, const FieldError& b);

}  // namespace kelda

#endif  // KELDA_MODEL_FIELD_ERROR_H_
