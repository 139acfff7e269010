// Conditions on the values after the trigger: the episode names the list
// field of the trigger value in "GateTriggerField" and its zero-based index
// in "GateTriggerPos". Both are taken (created as "" when absent), but only
// once the condition could use them: the field after the data item proved to
// be a list field of the episode, the position after the field matched.

#include "model/field_names.h"
#include "model/field_tables.h"
#include "rules/code_to_group_lookup.h"
#include "rules/condition_window.h"
#include "rules/trigger_position.h"

namespace kelda {
namespace {

// The list the condition reads and the first index after the trigger, or
// null when the condition cannot hold. An unreadable position stops the
// evaluation.
const FieldList* ValuesAfterTrigger(FieldRecord& episode, const RuleCondition& condition,
                                    EvaluationContext& context, size_t* first) {
  if (FieldTypeOf(condition.dataItem) != FieldType::StringArray) return nullptr;
  const FieldList* values = episode.FindList(condition.dataItem);
  if (values == nullptr) return nullptr;
  if (std::string_view(episode.TakeValue(FieldId::kGateTriggerField)) != condition.dataItem) {
    return nullptr;
  }
  int32_t trigger = 0;
  const TriggerPositionStatus status =
      ReadTriggerPosition(episode.TakeValue(FieldId::kGateTriggerPos).c_str(), &trigger);
  if (status != TriggerPositionStatus::kRead) {
    context.Stop(TriggerPositionFailure(status));
    return nullptr;
  }
  *first = trigger < 0 ? 0 : static_cast<size_t>(trigger) + 1;
  return values;
}

}  // namespace

bool CodeToGroupLookup::NextDataItemInList(FieldRecord& episode, const RuleCondition& condition,
                                           EvaluationContext& context) const {
  size_t next = 0;
  const FieldList* values = ValuesAfterTrigger(episode, condition, context, &next);
  return values != nullptr && next < values->size() && InList(*condition.list, (*values)[next]);
}

// Scans the related codes that directly follow the trigger; empty values are
// passed over, the first other value ends the scan.
bool CodeToGroupLookup::RelDataItemInList(FieldRecord& episode, const RuleCondition& condition,
                                          EvaluationContext& context) const {
  size_t first = 0;
  const FieldList* values = ValuesAfterTrigger(episode, condition, context, &first);
  if (values == nullptr) return false;
  for (size_t i = first; i < values->size(); ++i) {
    const FieldValue& value = (*values)[i];
    if (!value.empty() && !IsRelatedCode(value)) return false;
    if (InList(*condition.list, value)) return true;
  }
  return false;
}

}  // namespace kelda
