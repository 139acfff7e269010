#include "model/field_record.h"

#include <utility>

namespace kelda {
namespace {

// The entry of `name`, created with an empty value when absent.
template <typename Map>
typename Map::mapped_type& FindOrInsert(Map& map, std::string_view name) {
  auto it = map.lower_bound(name);
  if (it == map.end() || it->first != name) {
    it = map.emplace_hint(it, std::string(name), typename Map::mapped_type());
  }
  return it->second;
}

}  // namespace

const std::string* FieldRecord::FindValue(std::string_view name) const {
  auto it = values.find(name);
  return it == values.end() ? nullptr : &it->second;
}

const std::vector<std::string>* FieldRecord::FindList(std::string_view name) const {
  auto it = lists.find(name);
  return it == lists.end() ? nullptr : &it->second;
}

// The keys that start with `name` are adjacent in the ordered map.
const std::vector<std::string>* FieldRecord::FindList(std::string_view name,
                                                      std::string_view suffix) const {
  for (auto it = lists.lower_bound(name); it != lists.end(); ++it) {
    const std::string_view key = it->first;
    if (key.substr(0, name.size()) != name) break;
    if (key.size() == name.size() + suffix.size() && key.substr(name.size()) == suffix) {
      return &it->second;
    }
  }
  return nullptr;
}

std::string& FieldRecord::TakeValue(std::string_view name) { return FindOrInsert(values, name); }

std::vector<std::string>& FieldRecord::TakeList(std::string_view name) {
  return FindOrInsert(lists, name);
}

void FieldRecord::SetValue(std::string_view name, std::string value) {
  FindOrInsert(values, name) = std::move(value);
}

void FieldRecord::SetList(std::string_view name, std::vector<std::string> list) {
  FindOrInsert(lists, name) = std::move(list);
}

void FieldRecord::AppendToList(std::string_view name, std::string value) {
  FindOrInsert(lists, name).push_back(std::move(value));
}

}  // namespace kelda
