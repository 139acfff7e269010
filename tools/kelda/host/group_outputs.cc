/*
 * Opens the outputs of a run and ends them together according to its exit status. Open must
 * succeed before results are written, and Finish comes last.
 */
#include "group_outputs.h"

namespace kelda_tool {

bool GroupOutputs::OpenOne(OutputFile& file, const std::string& path) {
  std::string error;
  if (file.Open(path, error)) return true;
  std::fprintf(stderr, "kelda group: cannot write %s: %s\n", path.c_str(), error.c_str());
  return false;
}

bool GroupOutputs::Open(const GroupOutputOptions& options) {
  const std::string results = options.output.empty() ? std::string("-") : options.output;
  // Checked before anything is created; an omitted -o has already become "-" here, so it conflicts
  // too.
  if (results == "-" && options.summaryFile == "-") {
    std::fprintf(stderr,
                 "kelda group: --summary - writes the summary to standard output, which then "
                 "needs -o FILE for the results\n");
    return false;
  }
  if (!OpenOne(results_, results)) return false;
  if (!options.summaryFile.empty() && !OpenOne(summary_, options.summaryFile)) return false;
  if (!options.rejectsFile.empty() && !OpenOne(rejects_, options.rejectsFile)) return false;
  if (!options.errorsFile.empty() && !OpenOne(errors_, options.errorsFile)) return false;
  return true;
}

int GroupOutputs::Finish(int status) {
  constexpr int kOutputFailed = 2;
  if (status >= kOutputFailed) {
    for (OutputFile* file : {&results_, &summary_, &rejects_, &errors_}) file->Discard();
    return status;
  }
  // Outputs that were not asked for have no stream and are skipped. A failed commit raises the
  // status to 2, but the loop goes on, so later outputs are still committed and each failure gets
  // its own message.
  for (OutputFile* file : {&results_, &summary_, &rejects_, &errors_}) {
    std::string error;
    if (file->stream() == nullptr || file->Commit(error)) continue;
    std::fprintf(stderr, "kelda group: writing %s failed: %s\n", file->DisplayName().c_str(),
                 error.c_str());
    status = kOutputFailed;
  }
  return status;
}

}  // namespace kelda_tool
