#include "model/field_record.h"

namespace kelda {

const std::string* FieldRecord::FindValue(const std::string& name) const {
  auto it = values.find(name);
  return it == values.end() ? nullptr : &it->second;
}

const std::vector<std::string>* FieldRecord::FindList(const std::string& name) const {
  auto it = lists.find(name);
  return it == lists.end() ? nullptr : &it->second;
}

}  // namespace kelda
