#ifndef KELDA_TOOLS_KELDA_HOST_GROUP_JSON_REQUEST_H_
#define KELDA_TOOLS_KELDA_HOST_GROUP_JSON_REQUEST_H_

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>

#include "group_field_name_index.h"
#include "group_input_notes.h"
#include "group_mode_schema.h"
#include "group_request_mode.h"
#include "group_value_normaliser.h"

namespace kelda_tool {

// What `kelda group` does to a JSON-lines request before the plug-in gets
// it. Without --mode, --coerce or --normalise the line goes as it is; the
// host only looks at it, and counts members of the fields grouping reads
// whose value the plug-in ignores (numbers, booleans, a string where a list
// is expected, ...), and spells over their mode's "MaxEpisodes". With them,
// the line is parsed and written again: "Group" replaced, values converted
// by the --coerce rules, values normalised.
//
// Immutable once built; Prepare may run on any number of threads, each with
// its own Workspace.
class JsonRequestPreparer {
 public:
  // Scratch space Prepare reuses from line to line, so that a line that
  // goes as it is costs no heap allocation once the space has grown to the
  // largest line seen. Used by one thread at a time.
  class Workspace {
   public:
    Workspace();
    ~Workspace();
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    // What ReadRequestFacts(line, true) reads, when the last Prepare looked
    // at the line as it is (no --mode, --coerce or --normalise); else null.
    const RequestFacts* facts() const;

    struct State;  // the scan's reader and stacks; known to Prepare only

   private:
    friend class JsonRequestPreparer;
    std::unique_ptr<State> state_;
  };

  struct Settings {
    std::string group;  // replaces "Group" when not empty
    bool coerce = false;
    const ValueNormaliser* normaliser = nullptr;  // --normalise, when not null
  };

  enum class Outcome { AsIs, Rewritten, Refused };

  // `schema` must outlive the preparer.
  JsonRequestPreparer(const GroupSchema& schema, Settings settings);

  // AsIs: send `line` itself. Rewritten: send `rewritten`. Refused: --coerce
  // refused a value, `refusal` says which and why; the line is not sent.
  // Counts go to `notes` under the input's index and name.
  Outcome Prepare(const std::string& line, std::size_t input, const std::string& inputName,
                  std::string& rewritten, std::string& refusal, InputNotes& notes,
                  Workspace& workspace) const;
  // The same with a workspace of its own.
  Outcome Prepare(const std::string& line, std::size_t input, const std::string& inputName,
                  std::string& rewritten, std::string& refusal, InputNotes& notes) const;

 private:
  struct FieldKind {
    bool list = false;
    bool leadingZeros = false;
  };

  void CountOverLimit(const std::string& mode, std::uint64_t episodes, std::size_t input,
                      const std::string& inputName, InputNotes& notes) const;

  const GroupSchema& schema_;
  const Settings settings_;
  std::unordered_map<std::string, FieldKind> fields_;
  FieldNameIndex listFields_;  // the same fields: is a list
};

// Why the plug-in answered "{}" to `line`: the parse error and its byte
// offset, the missing or mistyped member, or a JSON array for a request.
std::string ExplainInvalidRequest(const std::string& line);

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_HOST_GROUP_JSON_REQUEST_H_
