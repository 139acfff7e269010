#ifndef KELDA_TOOLS_KELDA_HOST_GROUP_OUTPUTS_H_
#define KELDA_TOOLS_KELDA_HOST_GROUP_OUTPUTS_H_

#include <cstdio>
#include <string>

#include "group_output_file.h"
#include "group_output_options.h"

namespace kelda_tool {

// The files one `kelda group` run writes: the results (-o, else standard
// output), and the summary, rejects and errors files when asked for. All
// are created before grouping starts, so a path that cannot be written
// stops the run before any work, and all are finished together: a run that
// ends with exit status 0 or 1 replaces the earlier files, one that ends
// with 2 (or is interrupted) leaves them as they were.
class GroupOutputs {
 public:
  // Creates every output `options` names. False, with a message on
  // standard error, when one cannot be created.
  bool Open(const GroupOutputOptions& options);

  std::FILE* results() const { return results_.stream(); }
  bool resultsToStandardOutput() const { return results_.toStandardOutput(); }
  // Null when not asked for.
  OutputFile* summary() { return summary_.stream() != nullptr ? &summary_ : nullptr; }
  OutputFile* rejects() { return rejects_.stream() != nullptr ? &rejects_ : nullptr; }
  OutputFile* errors() { return errors_.stream() != nullptr ? &errors_ : nullptr; }

  // Leaves every output but the rejects file as it was, whatever the
  // status: for a run that stops before grouping anything.
  void DiscardAllButRejects() {
    for (OutputFile* file : {&results_, &summary_, &errors_}) file->Discard();
  }

  // Finishes every output: committed when `status` is below 2, else
  // discarded. Returns `status`, or 2 when an output could not be finished
  // (said on standard error).
  int Finish(int status);

 private:
  bool OpenOne(OutputFile& file, const std::string& path);

  OutputFile results_;
  OutputFile summary_;
  OutputFile rejects_;
  OutputFile errors_;
};

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_HOST_GROUP_OUTPUTS_H_
