#ifndef KELDA_RULES_CODE_TO_GROUP_LOOKUP_H_
#define KELDA_RULES_CODE_TO_GROUP_LOOKUP_H_

#include <vector>

#include "model/field_record.h"
#include "refdata/reference_data.h"
#include "refdata/rule_tables.h"

namespace kelda {

// The first entry of a rule whose gate held, with its first output whose
// conditions held; both null when nothing matched.
struct RuleMatch {
  const TriggerEntry* entry = nullptr;
  const RuleOutput* output = nullptr;
  bool matched() const { return output != nullptr; }
};

// Evaluates rule conditions against one episode.
//
// Prepare once after the reference data loaded; afterwards the object is
// read-only and Evaluate/Match may run on many threads at once, each on its
// own episode. Code lists stay owned by the ReferenceData, which must outlive
// every evaluation.
//
// Evaluation may append free-text errors to the episode and take the fields
// "GateTriggerField" and "GateTriggerPos". When "GateTriggerPos" cannot be
// read as a 32-bit integer it throws TriggerPositionError (grouping of the
// spell must stop; the processor turns it into a response).
class CodeToGroupLookup {
 public:
  // Fetches the related code lists "Approach" and "Site"; false when either
  // is absent. Clears what an earlier Prepare fetched.
  bool Prepare(const ReferenceData& data);
  void Reset();

  // True when every condition holds; false for a null list.
  bool Evaluate(FieldRecord& episode, const ConditionList* conditions) const;

  // The first matching entry and output of `rule`.
  RuleMatch Match(FieldRecord& episode, const Rule& rule) const;

 private:
  std::vector<const CodeList*> relatedCodeLists;
};

}  // namespace kelda

#endif  // KELDA_RULES_CODE_TO_GROUP_LOOKUP_H_
