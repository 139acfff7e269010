#ifndef KELDA_TOOLS_KELDA_HOST_GROUP_RUN_INPUTS_H_
#define KELDA_TOOLS_KELDA_HOST_GROUP_RUN_INPUTS_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "group_input_file.h"

namespace kelda_tool {

// The inputs of one `kelda group` run, in order: each opened at most once
// (standard input cannot be opened twice), looked at before the run
// (Peek), then read by the pipeline. Used by one thread at a time.
class RunInputs {
 public:
  // `paths`: "-" for standard input.
  explicit RunInputs(std::vector<std::string> paths);

  std::size_t size() const { return paths_.size(); }
  const std::string& path(std::size_t index) const { return paths_[index]; }
  // The name used in messages: the path, or "<stdin>".
  std::string name(std::size_t index) const;

  // Input `index`, opened now if it was not; null when it cannot be opened,
  // with `error` set.
  InputFile* Get(std::size_t index, std::string& error);
  // Gives an input opened beforehand.
  void Adopt(std::size_t index, std::unique_ptr<InputFile> file);
  // Closes input `index`, once read to its end.
  void Close(std::size_t index);

  // Bytes taken from the inputs so far, for progress.
  std::uint64_t bytesRead() const;

 private:
  std::vector<std::string> paths_;
  std::vector<std::unique_ptr<InputFile>> files_;
  std::uint64_t closedBytes_ = 0;
};

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_HOST_GROUP_RUN_INPUTS_H_
