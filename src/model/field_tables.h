#ifndef KELDA_MODEL_FIELD_TABLES_H_
#define KELDA_MODEL_FIELD_TABLES_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kelda {

// Where a field lives in a FieldRecord. None: the name has no type.
enum class FieldType : int32_t { None = 0, String = 1, StringArray = 2 };

// The type of a field name (exact, case-sensitive); None when unknown.
FieldType FieldTypeOf(std::string_view name);

struct FieldAttribute {
  const char* name;
  const char* value;
};

struct AttributeList {
  const FieldAttribute* items;
  size_t size;
};

// Attributes the schema publishes for `field` in `mode`: the mode's own list
// when it has one for the field, else the general list, else an empty list.
AttributeList FieldAttributesFor(std::string_view mode, std::string_view field);

}  // namespace kelda

#endif  // KELDA_MODEL_FIELD_TABLES_H_
