#ifndef KELDA_MODES_SERVICE_LINE_RULES_H_
#define KELDA_MODES_SERVICE_LINE_RULES_H_

#include <string>

#include "matching/rule_set_matcher.h"
#include "model/field_record.h"
#include "refdata/reference_data.h"
#include "rules/code_to_group_lookup.h"
#include "rules/evaluation_context.h"

namespace kelda {

// Assigns service lines to an episode: every rule of the mode's "Default"
// rule set, in rule-key order, that matches adds its output's code.
//
// Prepare and Reset run alone. Afterwards Assign only reads the rule set and
// the lookup and may run on many threads, each on its own episode. The rule
// set is borrowed from the store (valid until the next load); the lookup is
// borrowed from the owning mode.
class ServiceLineRules {
 public:
  // Remembers `lookup` and fetches the rule set ("Default") of `modeKey`;
  // false, leaving the component unprepared, when there is none.
  bool Prepare(const ReferenceData& data, const CodeToGroupLookup& lookup,
               const std::string& modeKey);
  void Reset();

  // Appends the code of each matching rule to "ServiceLine", after what the
  // list already held, duplicates kept; true when the list (taken) is then
  // non-empty. False, changing nothing, while unprepared. False, taking
  // nothing more, when the evaluation stopped (`context`).
  bool Assign(FieldRecord& episode, EvaluationContext& context) const;

 private:
  const CodeToGroupLookup* lookup_ = nullptr;  // the owning mode's
  const RuleSet* ruleSet_ = nullptr;
  RuleSetMatcher matcher_;  // indexes *ruleSet_ for `lookup_`
};

}  // namespace kelda

#endif  // KELDA_MODES_SERVICE_LINE_RULES_H_
