#ifndef KELDA_MODEL_FIELD_RECORD_H_
#define KELDA_MODEL_FIELD_RECORD_H_

#include <map>
#include <string>
#include <vector>

#include "model/field_error.h"

namespace kelda {

// One set of named text fields with its own outcome: the spell's own fields
// and every episode. Single values live in `values`, list values in `lists`,
// decided by where the request put them. `operator[]` on the maps is the
// "take" access: it creates an empty entry that stays and is reported.
struct FieldRecord {
  bool success = false;
  std::vector<FieldError> errors;
  std::map<std::string, std::string> values;
  std::map<std::string, std::vector<std::string>> lists;

  // Lookups that never create an entry; null when absent.
  const std::string* FindValue(const std::string& name) const;
  const std::vector<std::string>* FindList(const std::string& name) const;
};

}  // namespace kelda

#endif  // KELDA_MODEL_FIELD_RECORD_H_
