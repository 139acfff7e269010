#ifndef KELDA_REFDATA_TABLE_NAME_INDEX_H_
#define KELDA_REFDATA_TABLE_NAME_INDEX_H_

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "refdata/flat_code_table.h"

namespace kelda {

// The keys of a node-based table (a boost unordered map keyed by string)
// copied into one flat table, for a loader that looks names up row after row.
// The flat copy is compact and stays in cache, where the node table's
// entries lie scattered over the heap.
//
// Borrows the table's values: valid while the table is not modified.
template <typename Table>
class TableNameIndex {
 public:
  using Value = typename Table::mapped_type;

  explicit TableNameIndex(const Table& table) {
    names_.reserve(table.size());
    values_.reserve(table.size());
    for (const auto& entry : table) {
      names_.emplace(entry.first, static_cast<int32_t>(values_.size()));
      values_.push_back(&entry.second);
    }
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
