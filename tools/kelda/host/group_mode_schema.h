#ifndef KELDA_TOOLS_KELDA_HOST_GROUP_MODE_SCHEMA_H_
#define KELDA_TOOLS_KELDA_HOST_GROUP_MODE_SCHEMA_H_

#include <string>
#include <vector>

namespace kelda_tool {

// What `kelda group` reads from the plug-in's schema document: per mode,
// its episode limit and its input episode fields with the attributes that
// steer the input side ("required", "uppercase").
struct SchemaField {
  std::string name;
  bool list = false;  // "Type" "stringarray"
  bool required = false;
  bool uppercase = false;
  std::string defaultValue;  // "default"

  // Codes such as "05", which a number cannot stand for: the default has
  // a leading zero.
  bool leadingZeros() const { return defaultValue.size() > 1 && defaultValue[0] == '0'; }
};

struct ModeSchema {
  std::string name;
  long long maxEpisodes = 0;               // 0: no limit published
  std::vector<SchemaField> episodeFields;  // in schema order, "Id" first

  const SchemaField* Find(const std::string& field) const;
};

// Immutable once read; shared across threads.
struct GroupSchema {
  std::vector<ModeSchema> modes;

  // False, with `error` set, when `text` is not a schema document.
  static bool Read(const std::string& text, GroupSchema& schema, std::string& error);

  const ModeSchema* Find(const std::string& mode) const;
  // Whether any mode lists `field` as a list field.
  bool IsList(const std::string& field) const;
  // Whether any mode's `field` has codes with leading zeros.
  bool HasLeadingZeros(const std::string& field) const;
};

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_HOST_GROUP_MODE_SCHEMA_H_
