#include "model/field_record.h"

#include <tuple>
#include <utility>

namespace kelda {
namespace {

// The entry of `name`, created with an empty value when absent.
template <typename Map>
typename Map::mapped_type& FindOrInsert(Map& map, std::string_view name) {
  auto it = map.lower_bound(name);
  if (it == map.end() || it->first != name) {
    it = map.emplace_hint(it, std::piecewise_construct, std::forward_as_tuple(name),
                          std::forward_as_tuple());
  }
  return it->second;
}

}  // namespace

const FieldValue* FieldRecord::FindValue(std::string_view name) const {
  auto it = values.find(name);
  return it == values.end() ? nullptr : &it->second;
}

const FieldList* FieldRecord::FindList(std::string_view name) const {
  auto it = lists.find(name);
  return it == lists.end() ? nullptr : &it->second;
}

// The keys that start with `name` are adjacent in the ordered map.
const FieldList* FieldRecord::FindList(std::string_view name, std::string_view suffix) const {
  for (auto it = lists.lower_bound(name); it != lists.end(); ++it) {
    const std::string_view key = it->first;
    if (key.substr(0, name.size()) != name) break;
    if (key.size() == name.size() + suffix.size() && key.substr(name.size()) == suffix) {
      return &it->second;
    }
  }
  return nullptr;
}

FieldValue& FieldRecord::TakeValue(std::string_view name) { return FindOrInsert(values, name); }

FieldList& FieldRecord::TakeList(std::string_view name) { return FindOrInsert(lists, name); }

void FieldRecord::SetValue(std::string_view name, std::string_view value) {
  FindOrInsert(values, name).assign(value);
}

void FieldRecord::SetList(std::string_view name, const std::vector<std::string>& list) {
  FieldList& kept = FindOrInsert(lists, name);
  kept.assign(list.begin(), list.end());
}

void FieldRecord::AppendToList(std::string_view name, std::string_view value) {
  FindOrInsert(lists, name).emplace_back(value);
}

}  // namespace kelda
