#ifndef KELDA_TOOLS_KELDA_HOST_GROUP_COLUMN_MAP_H_
#define KELDA_TOOLS_KELDA_HOST_GROUP_COLUMN_MAP_H_

#include <cstdint>
#include <string>
#include <vector>

namespace kelda_tool {

// The columns an extract uses for the plug-in's fields, given with
// --map FIELD=COLUMN or a --columns file of such lines. A COLUMN holding a
// run of "#" is numbered: the run stands for the element number's digits,
// so "Diagnosis=DIAG_##" reads DIAG_01, DIAG_02, ... as Diagnosis elements
// 1, 2, ... Column names match ignoring case and surrounding spaces.
// Immutable once built.
class ColumnMap {
 public:
  struct Rule {
    std::string field;   // as given; CheckFields makes it the field's own spelling
    std::string column;  // as given
    std::string prefix;  // numbered: the text before the "#" run
    std::string suffix;  // numbered: the text after it
    bool numbered = false;
  };

  // Adds one "FIELD=COLUMN" rule; false, with `error` set, when malformed.
  bool Add(const std::string& rule, std::string& error);
  // Adds the rules of a file, one a line; blank lines and lines beginning
  // with "#" are skipped.
  bool AddFile(const std::string& path, std::string& error);

  // Spells each rule's field as `knownFields` does (ignoring case), and
  // checks that list fields (in `listFields`) are mapped with a numbered
  // column and other fields without one. False, with `error` naming the
  // rule, when a field is unknown or mapped the wrong way.
  bool CheckFields(const std::vector<std::string>& knownFields,
                   const std::vector<std::string>& listFields, std::string& error);

  // When a rule maps `column`: its field, and for a numbered rule the
  // element number.
  const Rule* Match(const std::string& column, std::uint64_t& number) const;

  bool empty() const { return rules_.empty(); }

 private:
  std::vector<Rule> rules_;
};

// `text` without surrounding spaces and tabs.
std::string Trimmed(const std::string& text);
// Whether two names are the same ignoring ASCII case.
bool SameIgnoringCase(const std::string& a, const std::string& b);

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_HOST_GROUP_COLUMN_MAP_H_
