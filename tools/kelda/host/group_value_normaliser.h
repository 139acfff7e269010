#ifndef KELDA_TOOLS_KELDA_HOST_GROUP_VALUE_NORMALISER_H_
#define KELDA_TOOLS_KELDA_HOST_GROUP_VALUE_NORMALISER_H_

#include <set>
#include <string>

#include "group_mode_schema.h"

namespace kelda_tool {

// `kelda group --normalise`: rewrites the values of the fields grouping
// reads before they are sent. Every value loses its surrounding spaces;
// values of fields whose schema attribute says "uppercase" (and of their
// <list>"Old" lists) are upper-cased; diagnosis and procedure codes lose
// their dots ("I21.9" becomes "I219"). Other members are left alone.
// Immutable once built; shared across threads.
class ValueNormaliser {
 public:
  explicit ValueNormaliser(const GroupSchema& schema);

  // Rewrites `value` of `field` in place; true when it changed.
  bool Normalise(const std::string& field, std::string& value) const;

 private:
  std::set<std::string> read_;
  std::set<std::string> uppercase_;
  std::set<std::string> codes_;
};

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_HOST_GROUP_VALUE_NORMALISER_H_
