/*
 * Turns a rule condition into two kinds of text: what it tests, taken from the condition alone,
 * and what it met in one episode, taken from that episode's values. No condition is evaluated
 * here: the verdict comes in as `held` and only picks the wording. DescribeSeen chooses by
 * condition type and field type which values to read, then hands lists to WindowSeen or
 * TriggerSeen, which share ValuesText for the listing. ListNames supplies the list names, which a
 * condition does not carry itself.
 */
#include "condition_description.h"

#include <string_view>
#include <vector>

#include "model/field_names.h"
#include "model/field_tables.h"
#include "refdata/condition_type_names.h"
#include "rules/condition_window.h"

namespace kelda_tool {
namespace {

using kelda::ConditionType;
using kelda::FieldRecord;
using kelda::RuleCondition;

// Controls only whether DescribeCondition prints the window. A type that is not named here falls
// to the default and is described without one, so a new windowed type has to be added.
bool UsesWindow(ConditionType type) {
  switch (type) {
    case ConditionType::DataItemInList:
    case ConditionType::NestedDataItemInList:
    case ConditionType::NestedDGVPInList:
    case ConditionType::SumListValues:
    case ConditionType::SumDistinctValues:
    case ConditionType::AllDataItemInList:
      return true;
    default:
      return false;
  }
}

// A subset of the windowed types: DataItemInList and AllDataItemInList have a window but no
// threshold to print.
bool UsesThreshold(ConditionType type) {
  return type == ConditionType::NestedDataItemInList || type == ConditionType::NestedDGVPInList ||
         type == ConditionType::SumListValues || type == ConditionType::SumDistinctValues;
}

// Only an empty value gets quotes, so that it stays visible between the commas of a listing; other
// values are printed bare.
std::string Quoted(std::string_view value) { return value.empty() ? "\"\"" : std::string(value); }

// Positions are 1-based in the rule file and in these texts.
using Window = kelda::ConditionWindow;

// With `ranks`, each value in it shows its rank there.
std::string ValuesText(const kelda::FieldList& values, size_t begin, size_t end,
                       const kelda::CodeList* ranks = nullptr) {
  // Covers an empty list, where both bounds are 0, as well as an empty window.
  if (begin >= end) return "no value";
  std::string text;
  // `end` is exclusive and `i` counts from 0. With begin 0, end 2 and the values A and an empty
  // one, the text is `A at 1, "" at 2`; if `ranks` gives A the number 3, it starts `A at 1 (rank
  // 3)`.
  for (size_t i = begin; i < end; ++i) {
    if (!text.empty()) text += ", ";
    text += Quoted(values[i]) + " at " + std::to_string(i + 1);
    if (ranks == nullptr) continue;
    // A value that is not a key of the list still appears, just without a rank, so the reader sees
    // everything the window covered.
    auto found = ranks->find(values[i]);
    if (found != ranks->end()) text += " (rank " + std::to_string(found->second) + ")";
  }
  return text;
}

// The first value of the window that is a key of the list.
std::string FirstListed(const std::string& field, const kelda::FieldList& values,
                        const RuleCondition& condition) {
  // The window depends on how many values the episode has, so it is worked out for each list anew.
  // `condition.list` is dereferenced below without a test; WindowSeen checks it before calling.
  const Window window = Window(condition, values.size());
  for (size_t i = window.begin; i < window.end; ++i) {
    if (condition.list->find(values[i]) != condition.list->end()) {
      return field + " code " + Quoted(values[i]) + " at position " + std::to_string(i + 1) +
             " is in the list";
    }
  }
  return field + " holds a listed code in the window";
}

std::string WindowSeen(const std::string& field, const kelda::FieldList* values,
                       const RuleCondition& condition, bool held) {
  // A missing list is told apart from a list with no value in the window, which reads "no value".
  if (values == nullptr) return "the episode has no " + field;
  const Window window = Window(condition, values->size());
  // For plain membership a single listed value is enough to explain a condition that held, so the
  // text names that one instead of the whole window.
  if (held && condition.type != ConditionType::SumListValues &&
      condition.type != ConditionType::SumDistinctValues && condition.list != nullptr &&
      (condition.type == ConditionType::DataItemInList ||
       condition.type == ConditionType::AllDataItemInList)) {
    return FirstListed(field, *values, condition);
  }
  // The remaining types that come here also have a threshold, so the number each code has in the
  // list helps to explain their verdict.
  const bool ranked = condition.type != ConditionType::DataItemInList &&
                      condition.type != ConditionType::AllDataItemInList;
  std::string seen =
      field + " in the window: " +
      ValuesText(*values, window.begin, window.end, ranked ? condition.list : nullptr);
  // Said for plain membership only. A type with a threshold can fail although listed codes are
  // present, so its text stops at the values and their ranks.
  if (!held && (condition.type == ConditionType::DataItemInList ||
                condition.type == ConditionType::AllDataItemInList)) {
    seen += "; none is in the list";
  }
  return seen;
}

// Serves the two types that look at values relative to the gate's trigger. It prints the trigger
// field and position as the episode stores them, then the whole list with no window, since these
// types have none.
std::string TriggerSeen(const RuleCondition& condition, const FieldRecord& episode, bool held) {
  const kelda::FieldValue* field = episode.FindValue(kelda::field_names::kGateTriggerField);
  const kelda::FieldValue* position = episode.FindValue(kelda::field_names::kGateTriggerPos);
  std::string seen = "GateTriggerField " + (field == nullptr ? "absent" : Quoted(*field)) +
                     ", GateTriggerPos " + (position == nullptr ? "absent" : Quoted(*position));
  const kelda::FieldList* values = episode.FindList(condition.dataItem);
  if (values != nullptr)
    seen += "; " + condition.dataItem + ": " + ValuesText(*values, 0, values->size());
  seen +=
      held ? "; a value after the trigger is in the list" : "; no value after the trigger holds";
  return seen;
}

}  // namespace

// Finds the list by address, not by content: two lists with the same codes keep their own names.
// The pointer must therefore come from the same ReferenceData; one from elsewhere gives "?".
std::string ListNames::NameOf(const kelda::CodeList* list) const {
  if (list == nullptr) return "";
  for (const auto& entry : data_.codeLists) {
    if (&entry.second == list) return entry.first;
  }
  return "?";
}

std::string ListNames::Describe(const kelda::CodeList* list) const {
  if (list == nullptr) return "no list";
  const size_t size = list->size();
  return NameOf(list) + " (" + std::to_string(size) + (size == 1 ? " code)" : " codes)");
}

std::string DescribeCondition(const RuleCondition& condition, const ListNames& names) {
  std::string text = kelda::ConditionTypeName(condition.type);
  // Leaves before the list is looked at, because a True condition needs none and would otherwise
  // be described as never holding.
  if (condition.type == ConditionType::True) return text;
  if (!condition.dataItem.empty()) text += " " + condition.dataItem;
  text += condition.list == nullptr ? ", no list (never holds)"
                                    : " in list " + names.Describe(condition.list);
  // The optional parts follow in a fixed order, for example "SumListValues Diagnosis in list
  // CARD_A (3 codes), window 1-5, threshold 2".
  if (UsesWindow(condition.type)) {
    text += ", window " + std::to_string(condition.firstPosition) + "-" +
            std::to_string(condition.lastPosition);
  }
  if (UsesThreshold(condition.type)) text += ", threshold " + std::to_string(condition.threshold);
  return text;
}

std::string DescribeSeen(const RuleCondition& condition, const FieldRecord& episode, bool held) {
  if (condition.type == ConditionType::True) return "always holds";
  // Must stay ahead of the switch: FirstListed dereferences the list. True is answered even
  // earlier, since it holds without one.
  if (condition.list == nullptr) return "no list: never holds";
  const std::string& field = condition.dataItem;
  switch (condition.type) {
    case ConditionType::DataItemInList:
    case ConditionType::AllDataItemInList:
      // A String field has one value and no positions, so it is read with FindValue and skips the
      // window; list fields go through FindList further down.
      if (kelda::FieldTypeOf(field) == kelda::FieldType::String) {
        const kelda::FieldValue* value = episode.FindValue(field);
        if (value == nullptr) return "the episode has no " + field;
        return field + " " + Quoted(*value) + (held ? " is in the list" : " is not in the list");
      }
      if (kelda::FieldTypeOf(field) == kelda::FieldType::None) {
        return field + " is not a field the conditions can read";
      }
      // When this type fails, the values under the "Old" suffix are shown too if the episode has
      // them. Their absence is passed over in silence, while a missing current list is reported.
      if (condition.type == ConditionType::AllDataItemInList && !held) {
        const kelda::FieldList* old = episode.FindList(field, kelda::field_names::kOldSuffix);
        std::string seen = WindowSeen(field, episode.FindList(field), condition, held);
        if (old != nullptr) seen += "; " + WindowSeen(field + "Old", old, condition, held);
        return seen;
      }
      return WindowSeen(field, episode.FindList(field), condition, held);
    case ConditionType::DGVPInList:
    case ConditionType::NestedDGVPInList: {
      const kelda::FieldValue* dgvp = episode.FindValue(kelda::field_names::kDgvp);
      if (dgvp == nullptr) return "the episode has no DGVP";
      std::string seen = "DGVP " + Quoted(*dgvp);
      if (condition.type == ConditionType::DGVPInList) {
        return seen + (held ? " is in the list" : " is not in the list");
      }
      // The nested form adds the Procedure list whatever `dataItem` says, with the window and
      // ranks of the condition.
      return seen + "; " +
             WindowSeen("Procedure", episode.FindList(kelda::field_names::kProcedure), condition,
                        held);
    }
    case ConditionType::NestedDataItemInList:
    case ConditionType::SumListValues:
    case ConditionType::SumDistinctValues:
      return WindowSeen(field, episode.FindList(field), condition, held);
    case ConditionType::RelDataItemInList:
    case ConditionType::NextDataItemInList:
      return TriggerSeen(condition, episode, held);
    case ConditionType::True:
      break;
  }
  return "";
}

}  // namespace kelda_tool
