#ifndef KELDA_TESTS_MODEL_FIELD_RECORD_BUILDER_H_
#define KELDA_TESTS_MODEL_FIELD_RECORD_BUILDER_H_

#include <string_view>
#include <utility>

#include "model/field_record.h"

namespace kelda::testing {

// A record holding exactly these fields; errors empty, success false.
inline FieldRecord MakeRecord(const FieldRecord::ValueMap& values,
                              const FieldRecord::ListMap& lists = {}) {
  FieldRecord record;
  for (const auto& [name, value] : values) record.SetValue(name, value);
  for (const auto& [name, list] : lists) record.TakeList(name) = list;
  return record;
}

// A copy of `record` without the single field or the list field `name`;
// records never lose fields, so the copy is built anew.
inline FieldRecord WithoutValue(const FieldRecord& record, std::string_view name) {
  FieldRecord::ValueMap values = record.AllValues();
  if (auto it = values.find(name); it != values.end()) values.erase(it);
  FieldRecord copy = MakeRecord(values, record.AllLists());
  copy.success = record.success;
  copy.errors = record.errors;
  return copy;
}

inline FieldRecord WithoutList(const FieldRecord& record, std::string_view name) {
  FieldRecord::ListMap lists = record.AllLists();
  if (auto it = lists.find(name); it != lists.end()) lists.erase(it);
  FieldRecord copy = MakeRecord(record.AllValues(), lists);
  copy.success = record.success;
  copy.errors = record.errors;
  return copy;
}

}  // namespace kelda::testing

#endif  // KELDA_TESTS_MODEL_FIELD_RECORD_BUILDER_H_
