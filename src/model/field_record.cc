#include "model/field_record.h"

#include <tuple>
#include <utility>

namespace kelda {
namespace {

// The entry of `name`, created with an empty value when absent. A known
// name is answered from `known` without searching the map, and `known` gets
// its entry when it is created.
template <typename Map, typename Known>
typename Map::mapped_type& FindOrInsert(Map& map, Known& known, std::string_view name) {
  FieldId id;
  const bool isKnown = FindFieldId(name, &id);
  if (isKnown && known[static_cast<size_t>(id)] != nullptr) return *known[static_cast<size_t>(id)];
  auto it = map.lower_bound(name);
  if (it == map.end() || it->first != name) {
    it = map.emplace_hint(it, std::piecewise_construct, std::forward_as_tuple(name),
                          std::forward_as_tuple());
    if (isKnown) known[static_cast<size_t>(id)] = &it->second;
  }
  return it->second;
}

// The entry of `name` or null; a known name without searching the map.
template <typename Map, typename Known>
const typename Map::mapped_type* Find(const Map& map, const Known& known, std::string_view name) {
  FieldId id;
  if (FindFieldId(name, &id)) return known[static_cast<size_t>(id)];
  auto it = map.find(name);
  return it == map.end() ? nullptr : &it->second;
}

}  // namespace

FieldRecord::FieldRecord(const FieldRecord& other, const allocator_type& allocator)
    : success(other.success),
      errors(other.errors, allocator),
      values(other.values, allocator),
      lists(other.lists, allocator) {
  IndexKnownFields();
}

FieldRecord::FieldRecord(FieldRecord&& other, const allocator_type& allocator)
    : success(other.success),
      errors(std::move(other.errors), allocator),
      values(std::move(other.values), allocator),
      lists(std::move(other.lists), allocator) {
  TakeIndexOrRebuild(other, allocator == other.get_allocator());
}

FieldRecord::FieldRecord(const FieldRecord& other)
    : success(other.success), errors(other.errors), values(other.values), lists(other.lists) {
  IndexKnownFields();
}

FieldRecord::FieldRecord(FieldRecord&& other) noexcept
    : success(other.success),
      errors(std::move(other.errors)),
      values(std::move(other.values)),
      lists(std::move(other.lists)) {
  TakeIndexOrRebuild(other, true);
}

FieldRecord& FieldRecord::operator=(const FieldRecord& other) {
  if (this == &other) return *this;
  success = other.success;
  errors = other.errors;
  values = other.values;
  lists = other.lists;
  IndexKnownFields();
  return *this;
}

FieldRecord& FieldRecord::operator=(FieldRecord&& other) {
  if (this == &other) return *this;
  const bool nodesMove = get_allocator() == other.get_allocator();
  success = other.success;
  errors = std::move(other.errors);
  values = std::move(other.values);
  lists = std::move(other.lists);
  TakeIndexOrRebuild(other, nodesMove);
  return *this;
}

void FieldRecord::IndexKnownFields() {
  knownValues.fill(nullptr);
  knownLists.fill(nullptr);
  FieldId id;
  for (auto& [name, value] : values) {
    if (FindFieldId(name, &id)) knownValues[Slot(id)] = &value;
  }
  for (auto& [name, list] : lists) {
    if (FindFieldId(name, &id)) knownLists[Slot(id)] = &list;
  }
}

void FieldRecord::TakeIndexOrRebuild(FieldRecord& other, bool nodesMoved) {
  if (nodesMoved) {
    knownValues = other.knownValues;
    knownLists = other.knownLists;
  } else {
    IndexKnownFields();
  }
  other.knownValues.fill(nullptr);
  other.knownLists.fill(nullptr);
}

FieldValue& FieldRecord::ValueEntry(std::string_view name) {
  return FindOrInsert(values, knownValues, name);
}

FieldList& FieldRecord::ListEntry(std::string_view name) {
  return FindOrInsert(lists, knownLists, name);
}

const FieldValue* FieldRecord::FindValue(std::string_view name) const {
  return Find(values, knownValues, name);
}

const FieldList* FieldRecord::FindList(std::string_view name) const {
  return Find(lists, knownLists, name);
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

FieldValue& FieldRecord::TakeValue(std::string_view name) { return ValueEntry(name); }

FieldList& FieldRecord::TakeList(std::string_view name) { return ListEntry(name); }

FieldValue& FieldRecord::TakeValue(FieldId id) {
  FieldValue* value = knownValues[Slot(id)];
  return value != nullptr ? *value : ValueEntry(FieldName(id));
}

FieldList& FieldRecord::TakeList(FieldId id) {
  FieldList* list = knownLists[Slot(id)];
  return list != nullptr ? *list : ListEntry(FieldName(id));
}

void FieldRecord::SetValue(std::string_view name, std::string_view value) {
  ValueEntry(name).assign(value);
}

void FieldRecord::SetList(std::string_view name, const std::vector<std::string>& list) {
  ListEntry(name).assign(list.begin(), list.end());
}

void FieldRecord::AppendToList(std::string_view name, std::string_view value) {
  ListEntry(name).emplace_back(value);
}

}  // namespace kelda
