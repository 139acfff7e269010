#ifndef KELDA_MODEL_FIELD_RECORD_H_
#define KELDA_MODEL_FIELD_RECORD_H_

#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <memory_resource>
#include <string>
#include <string_view>
#include <vector>

#include "model/field_error.h"
#include "model/field_id.h"

namespace kelda {

// The text of a field and a list field's items, in the memory of the call
// that holds the record.
using FieldValue = std::pmr::string;
using FieldList = std::pmr::vector<std::pmr::string>;

// One set of named text fields with its own outcome: the spell's own fields
// and every episode. Single values and list values live apart, decided by
// where the request put them; names are compared byte-wise and exactly.
//
// Fields are reached by three kinds of operation, named for what they do to
// the record:
//  - Find: reads; never creates anything.
//  - Take: the find-or-insert access. An absent field is created empty ("" or
//    an empty list) and stays, so the response reports it when it is an
//    output field. Code that takes a field changes the answer.
//  - Set, Append: writes, creating the field when absent.
// Fields are never removed. Pointers and references into the record stay
// valid while fields are added. A known field (FieldId) may be named by its
// id: the record resolves each name once, when the field is created, and
// reaches known fields by id without comparing names.
//
// Everything the record holds lives in its memory resource (the call's
// arena while grouping).
class FieldRecord {
 public:
  using allocator_type = std::pmr::polymorphic_allocator<std::byte>;
  using ValueMap = std::pmr::map<std::pmr::string, FieldValue, std::less<>>;
  using ListMap = std::pmr::map<std::pmr::string, FieldList, std::less<>>;

  FieldRecord() : FieldRecord(allocator_type()) {}
  explicit FieldRecord(const allocator_type& allocator)
      : errors(allocator), values(allocator), lists(allocator) {}
  FieldRecord(const FieldRecord& other, const allocator_type& allocator);
  FieldRecord(FieldRecord&& other, const allocator_type& allocator);
  FieldRecord(const FieldRecord& other);
  FieldRecord(FieldRecord&& other) noexcept;
  FieldRecord& operator=(const FieldRecord& other);
  FieldRecord& operator=(FieldRecord&& other);

  allocator_type get_allocator() const { return values.get_allocator(); }

  bool success = false;
  std::pmr::vector<FieldError> errors;  // in the order they were added

  const FieldValue* FindValue(std::string_view name) const;
  const FieldList* FindList(std::string_view name) const;
  // The list whose name is `name` followed by `suffix`, without building
  // that name.
  const FieldList* FindList(std::string_view name, std::string_view suffix) const;

  FieldValue& TakeValue(std::string_view name);
  FieldList& TakeList(std::string_view name);

  const FieldValue* FindValue(FieldId id) const { return knownValues[Slot(id)]; }
  const FieldList* FindList(FieldId id) const { return knownLists[Slot(id)]; }
  FieldValue& TakeValue(FieldId id);
  FieldList& TakeList(FieldId id);
  void SetValue(FieldId id, std::string_view value) { TakeValue(id).assign(value); }
  void AppendToList(FieldId id, std::string_view value) { TakeList(id).emplace_back(value); }

  void SetValue(std::string_view name, std::string_view value);
  void SetList(std::string_view name, const std::vector<std::string>& list);
  void AppendToList(std::string_view name, std::string_view value);

  size_t valueCount() const { return values.size(); }
  // Every field in name order, for dumps and comparisons.
  const ValueMap& AllValues() const { return values; }
  const ListMap& AllLists() const { return lists; }

 private:
  static size_t Slot(FieldId id) { return static_cast<size_t>(id); }
  // The entry of `name`, created empty when absent.
  FieldValue& ValueEntry(std::string_view name);
  FieldList& ListEntry(std::string_view name);
  // The known fields' entries again, after the maps were copied.
  void IndexKnownFields();
  // Takes over `other`'s index when its nodes moved here, else rebuilds it.
  void TakeIndexOrRebuild(FieldRecord& other, bool nodesMoved);

  ValueMap values;
  ListMap lists;
  // The entries of the known fields that exist, by id; null for the others.
  std::array<FieldValue*, kFieldIdCount> knownValues{};
  std::array<FieldList*, kFieldIdCount> knownLists{};
};

}  // namespace kelda

#endif  // KELDA_MODEL_FIELD_RECORD_H_
