// Conditions on a single field or on the window of a list field:
// DataItemInList, DGVPInList, SumListValues, SumDistinctValues and
// AllDataItemInList. Each is called with a non-null `list`.

#include <algorithm>

#include "model/field_names.h"
#include "model/field_tables.h"
#include "rules/code_to_group_lookup.h"
#include "rules/condition_window.h"
#include "rules/missing_field_error.h"

namespace kelda {

bool CodeToGroupLookup::DataItemInList(FieldRecord& episode, const RuleCondition& condition) const {
  switch (FieldTypeOf(condition.dataItem)) {
    case FieldType::String: {
      const FieldValue* value = episode.FindValue(condition.dataItem);
      if (value == nullptr) {
        AddMissingFieldError(episode, condition.dataItem);
        return false;
      }
      return InList(*condition.list, *value);
    }
    case FieldType::StringArray: {
      const FieldList* values = episode.FindList(condition.dataItem);
      return values != nullptr && AnyInWindow(*values, condition, *condition.list);
    }
    case FieldType::None:
      break;
  }
  return false;
}

bool CodeToGroupLookup::DGVPInList(FieldRecord& episode, const RuleCondition& condition) const {
  const FieldValue* dgvp = episode.FindValue(FieldId::kDgvp);
  if (dgvp == nullptr) {
    AddMissingDgvpError(episode, condition.dataItem);
    return false;
  }
  return InList(*condition.list, *dgvp);
}

bool CodeToGroupLookup::SumListValues(const FieldRecord& episode,
                                      const RuleCondition& condition) const {
  const FieldList* values = episode.FindList(condition.dataItem);
  if (values == nullptr) return false;
  // 64 bits: ranks are 32-bit and a long list must not overflow the sum.
  int64_t sum = 0;
  const ConditionWindow window(condition, values->size());
  for (size_t i = window.begin; i < window.end; ++i) {
    if (const int32_t* rank = FindRank(*condition.list, (*values)[i])) sum += *rank;
  }
  return sum >= condition.threshold;
}

bool CodeToGroupLookup::SumDistinctValues(const FieldRecord& episode,
                                          const RuleCondition& condition) const {
  const FieldList* values = episode.FindList(condition.dataItem);
  if (values == nullptr) return false;
  // Only values in the list add to the sum, so only they need de-duplicating.
  // Windows are a few values: each listed value adds its rank unless an equal
  // value came earlier, found by scanning back. Long windows sort instead.
  const ConditionWindow window(condition, values->size());
  constexpr size_t kScanLimit = 64;
  int64_t sum = 0;
  if (window.end - window.begin <= kScanLimit) {
    for (size_t i = window.begin; i < window.end; ++i) {
      const FieldValue& value = (*values)[i];
      const int32_t* rank = FindRank(*condition.list, value);
      if (rank == nullptr) continue;
      bool seen = false;
      for (size_t j = window.begin; j < i && !seen; ++j) seen = (*values)[j] == value;
      if (!seen) sum += *rank;
    }
    return sum >= condition.threshold;
  }
  struct Found {
    const FieldValue* code;
    int32_t rank;
  };
  std::pmr::vector<Found> found(episode.get_allocator().resource());
  for (size_t i = window.begin; i < window.end; ++i) {
    if (const int32_t* rank = FindRank(*condition.list, (*values)[i])) {
      found.push_back(Found{&(*values)[i], *rank});
    }
  }
  std::sort(found.begin(), found.end(),
            [](const Found& a, const Found& b) { return *a.code < *b.code; });
  for (size_t i = 0; i < found.size(); ++i) {
    if (i == 0 || *found[i].code != *found[i - 1].code) sum += found[i].rank;
  }
  return sum >= condition.threshold;
}

bool CodeToGroupLookup::AllDataItemInList(FieldRecord& episode,
                                          const RuleCondition& condition) const {
  if (FieldTypeOf(condition.dataItem) != FieldType::StringArray) {
    return DataItemInList(episode, condition);
  }
  const FieldList* values = episode.FindList(condition.dataItem);
  if (values != nullptr && AnyInWindow(*values, condition, *condition.list)) return true;
  const FieldList* old = episode.FindList(condition.dataItem, field_names::kOldSuffix);
  return old != nullptr && AnyInWindow(*old, condition, *condition.list);
}

}  // namespace kelda
