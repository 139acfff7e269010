#ifndef KELDA_TOOLS_KELDA_EXPLAIN_RULE_KEY_REPORT_H_
#define KELDA_TOOLS_KELDA_EXPLAIN_RULE_KEY_REPORT_H_

#include <string>
#include <vector>

#include "explain_trace.h"
#include "refdata/load_report.h"
#include "refdata/reference_data.h"

namespace kelda_tool {

// Rule key `key` as the loader understood it, in every mode and rule set
// that has it: each entry's gate and outputs by rule name, each condition
// with its type, data item, list and size, window and threshold, and the
// RuleDefs rows its cells came from (`report` of a Load of `data`; a cell
// carried over from an earlier row, even of another rule, says so). Empty
// when no rule set has the key.
std::vector<TraceNode> DescribeRuleKey(const kelda::ReferenceData& data,
                                       const kelda::LoadReport& report, const std::string& key);

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_EXPLAIN_RULE_KEY_REPORT_H_
