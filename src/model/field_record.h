#ifndef KELDA_MODEL_FIELD_RECORD_H_
#define KELDA_MODEL_FIELD_RECORD_H_

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "model/field_error.h"

namespace kelda {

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
// valid while fields are added.
class FieldRecord {
 public:
  using ValueMap = std::map<std::string, std::string, std::less<>>;
  using ListMap = std::map<std::string, std::vector<std::string>, std::less<>>;

  bool success = false;
  std::vector<FieldError> errors;  // in the order they were added

  const std::string* FindValue(std::string_view name) const;
  const std::vector<std::string>* FindList(std::string_view name) const;
  // The list whose name is `name` followed by `suffix`, without building
  // that name.
  const std::vector<std::string>* FindList(std::string_view name, std::string_view suffix) const;

  std::string& TakeValue(std::string_view name);
  std::vector<std::string>& TakeList(std::string_view name);

  void SetValue(std::string_view name, std::string value);
  void SetList(std::string_view name, std::vector<std::string> list);
  void AppendToList(std::string_view name, std::string value);

  size_t valueCount() const { return values.size(); }
  // Every field in name order, for dumps and comparisons.
  const ValueMap& AllValues() const { return values; }
  const ListMap& AllLists() const { return lists; }

 private:
  ValueMap values;
  ListMap lists;
};

}  // namespace kelda

#endif  // KELDA_MODEL_FIELD_RECORD_H_
