#ifndef KELDA_TOOLS_KELDA_DATA_DATA_REQUIRED_NAMES_H_
#define KELDA_TOOLS_KELDA_DATA_DATA_REQUIRED_NAMES_H_

namespace kelda_tool {

// Names the grouping modes look up in a data release.

// Code lists without which a mode does not prepare.
inline constexpr const char* kRequiredCodeLists[] = {"Approach", "Site", "ProcHier", "KELDA_dom",
                                                     "KELDA_dom_sp"};
// Modes whose "Default" rule set must exist.
inline constexpr const char* kRequiredRuleSetModes[] = {"APC", "NAC"};
// Validation lists that the modes check fields against; a missing one
// leaves its field unchecked.
inline constexpr const char* kValidationListNames[] = {"ADMIMETH", "Age",      "SEX",  "MAINSPEF",
                                                       "CLASSPAT", "TRETSPEF", "OPCS", "ICD",
                                                       "ATTENDED", "REFSOURC"};

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_DATA_DATA_REQUIRED_NAMES_H_
