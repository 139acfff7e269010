#ifndef KELDA_MATCHING_PASS_INVARIANT_H_
#define KELDA_MATCHING_PASS_INVARIANT_H_

#include <algorithm>
#include <cassert>
#include <string>

#include "model/field_names.h"
#include "model/field_record.h"

namespace kelda {

// What the pruned walk relies on: during a pass over the rule set, the
// episode's single fields change only by "GateTriggerField" and
// "GateTriggerPos" being created as "", and its list fields only by
// "ServiceLine" growing at its end. Debug builds keep a copy of the fields
// at the start of the pass and assert this after every entry tried; release
// builds keep and check nothing.
class PassInvariantCheck {
 public:
#ifdef NDEBUG
  explicit PassInvariantCheck(const FieldRecord&) {}
  void Check(const FieldRecord&) const {}
#else
  explicit PassInvariantCheck(const FieldRecord& episode)
      : values_(episode.AllValues()), lists_(episode.AllLists()) {}

  void Check(const FieldRecord& episode) const {
    assert(ValuesOnlyGainedTriggerFields(episode) && "a condition changed a single field");
    assert(ListsOnlyGainedServiceLines(episode) && "a condition changed a list field");
  }

 private:
  bool ValuesOnlyGainedTriggerFields(const FieldRecord& episode) const {
    for (const auto& [name, value] : values_) {
      const FieldValue* now = episode.FindValue(name);
      if (now == nullptr || *now != value) return false;
    }
    for (const auto& [name, value] : episode.AllValues()) {
      if (values_.count(name) != 0) continue;
      const bool trigger =
          name == field_names::kGateTriggerField || name == field_names::kGateTriggerPos;
      if (!trigger || !value.empty()) return false;
    }
    return true;
  }

  bool ListsOnlyGainedServiceLines(const FieldRecord& episode) const {
    for (const auto& [name, list] : episode.AllLists()) {
      auto before = lists_.find(name);
      if (name == field_names::kServiceLine) {
        if (before == lists_.end()) continue;
        const auto& old = before->second;
        if (list.size() < old.size() || !std::equal(old.begin(), old.end(), list.begin())) {
          return false;
        }
      } else if (before == lists_.end() || before->second != list) {
        return false;
      }
    }
    return episode.AllLists().size() >= lists_.size();
  }

  const FieldRecord::ValueMap values_;
  const FieldRecord::ListMap lists_;
#endif
};

}  // namespace kelda

#endif  // KELDA_MATCHING_PASS_INVARIANT_H_
