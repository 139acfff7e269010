#ifndef KELDA_REFDATA_TABLE_NAME_INDEX_H_
#define KELDA_REFDATA_TABLE_NAME_INDEX_H_

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "refdata/flat_code_table.h"

namespace kelda {

// The keys of a node-based table (a boost unordered map keyed by string)
// in one flat table, for a loader that looks names up row after row. The
// flat copy is compact and stays in cache, where the node table's entries
// lie scattered over the heap.
//
// Either copied from a whole table, or gathered by the loader that fills
// the table (Add as each name is first met, then Bind once the values have
// their final place), so the names are not read a second time.
//
// Borrows the table's values: valid while the table is not modified.
template <typename Table>
class TableNameIndex {
 public:
  using Value = typename Table::mapped_type;

  TableNameIndex() = default;
  explicit TableNameIndex(const Table& table) {
    names_.reserve(table.size());
    values_.reserve(table.size());
    for (const auto& entry : table) {
      names_.emplace(entry.first, static_cast<int32_t>(values_.size()));
      values_.push_back(&entry.second);
    }
  }

  size_t size() const { return names_.size(); }

  // The number of `name`, 0, 1, ... in the order names were first added,
  // and whether it is new.
  std::pair<size_t, bool> Add(std::string_view name) {
    const auto added = names_.emplace(name, static_cast<int32_t>(names_.size()));
    return {static_cast<size_t>(added.first->second), added.second};
  }

  // Gives the name numbered `number` (an Add) its value in the table.
  void Bind(size_t number, const Value* value) {
    if (values_.size() <= number) values_.resize(number + 1, nullptr);
    values_[number] = value;
  }

  // The value of `name`, or null when the table has no such key.
  const Value* Find(std::string_view name) const {
    auto it = names_.find(name);
    return it == names_.end() ? nullptr : values_[static_cast<size_t>(it->second)];
  }

 private:
  FlatCodeMap names_;  // name -> index in values_
  std::vector<const Value*> values_;
};

}  // namespace kelda

#endif  // KELDA_REFDATA_TABLE_NAME_INDEX_H_
