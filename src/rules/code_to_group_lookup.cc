#include "rules/code_to_group_lookup.h"

namespace kelda {

// Placeholder until the evaluator exists.
bool CodeToGroupLookup::Prepare(const ReferenceData& data) {
  (void)data;
  return false;
}

void CodeToGroupLookup::Reset() { relatedCodeLists.clear(); }

bool CodeToGroupLookup::Evaluate(FieldRecord& episode, const ConditionList* conditions) const {
  (void)episode;
  (void)conditions;
  return false;
}

RuleMatch CodeToGroupLookup::Match(FieldRecord& episode, const Rule& rule) const {
  (void)episode;
  (void)rule;
  return RuleMatch{};
}

}  // namespace kelda
