// Conditions on groups inside the window of a list field. A group is a
// leading code followed by the related codes ("Approach", "Site") and empty
// values that directly follow it; any other value ends the group.
//
// NestedDataItemInList: the leader has rank 1 in the condition's list; the
// group must cover `threshold` distinct ranks not above `threshold`.
// NestedDGVPInList: the leader is the episode's "DGVP" code (rank 1); the
// related codes must continue the ranks 2, 3, ... in order until the chain
// has `threshold` members, before the DGVP code recurs.

#include <algorithm>

#include "model/field_names.h"
#include "rules/code_to_group_lookup.h"
#include "rules/condition_window.h"
#include "rules/missing_field_error.h"

namespace kelda {
namespace {

bool Contains(const std::pmr::vector<int32_t>& ranks, int32_t rank) {
  return std::find(ranks.begin(), ranks.end(), rank) != ranks.end();
}

}  // namespace

bool CodeToGroupLookup::NestedDataItemInList(const FieldRecord& episode,
                                             const RuleCondition& condition) const {
  const FieldList* values = episode.FindList(condition.dataItem);
  if (values == nullptr) return false;
  const int32_t threshold = condition.threshold;
  // Distinct ranks of the current group; few, so a flat vector.
  std::pmr::vector<int32_t> ranks(episode.get_allocator().resource());
  bool inGroup = false;
  const ConditionWindow window(condition, values->size());
  for (size_t i = window.begin; i < window.end; ++i) {
    const FieldValue& value = (*values)[i];
    if (inGroup) {
      if (!value.empty() && !IsRelatedCode(value)) {
        ranks.clear();
        inGroup = false;  // the value may lead the next group
      } else {
        const int32_t* rank = FindRank(*condition.list, value);
        if (rank != nullptr && *rank <= threshold && !Contains(ranks, *rank)) {
          ranks.push_back(*rank);
        }
      }
    }
    if (!inGroup) {
      const int32_t* rank = FindRank(*condition.list, value);
      if (rank != nullptr && *rank == 1) {
        ranks.push_back(1);  // the set is empty outside a group
        inGroup = true;
      }
    }
    if (static_cast<int64_t>(ranks.size()) >= threshold) return true;
  }
  return false;
}

bool CodeToGroupLookup::NestedDGVPInList(FieldRecord& episode,
                                         const RuleCondition& condition) const {
  const FieldValue* dgvp = episode.FindValue(FieldId::kDgvp);
  const FieldList* procedures = episode.FindList(FieldId::kProcedure);
  if (dgvp == nullptr || procedures == nullptr) {
    AddMissingDgvpError(episode, condition.dataItem);
    return false;
  }
  const int32_t threshold = condition.threshold;
  int64_t expected = 1;  // rank the next chain member must have; 1 outside a chain
  bool dgvpSeen = false;
  const ConditionWindow window(condition, procedures->size());
  for (size_t i = window.begin; i < window.end; ++i) {
    const FieldValue& value = (*procedures)[i];
    const bool isDgvp = value == *dgvp;
    if (isDgvp) {
      if (dgvpSeen) return false;
      dgvpSeen = true;
    }
    bool chainGoesOn = false;
    if (expected > 1) {
      if (!value.empty() && !IsRelatedCode(value)) {
        expected = 1;  // the value may start the next chain
      } else {
        const int32_t* rank = FindRank(*condition.list, value);
        if (rank != nullptr && *rank == expected) ++expected;
        chainGoesOn = true;
      }
    }
    if (!chainGoesOn && expected == 1 && isDgvp) {
      const int32_t* rank = FindRank(*condition.list, value);
      if (rank != nullptr && *rank == 1) expected = 2;
    }
    if (expected > threshold) return true;
  }
  return false;
}

}  // namespace kelda
