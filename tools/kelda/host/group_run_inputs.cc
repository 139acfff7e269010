/*
 * Keeps one slot for each input path, matched by index, opens a file when it is first asked for,
 * and adds up the bytes read.
 */
#include "group_run_inputs.h"

#include <utility>

namespace kelda_tool {

RunInputs::RunInputs(std::vector<std::string> paths)
    : paths_(std::move(paths)), files_(paths_.size()) {}

std::string RunInputs::name(std::size_t index) const {
  return paths_[index] == "-" ? "<stdin>" : paths_[index];
}

InputFile* RunInputs::Get(std::size_t index, std::string& error) {
  if (!files_[index]) {
    auto file = std::make_unique<InputFile>();
    if (!file->Open(paths_[index], error)) return nullptr;
    files_[index] = std::move(file);
  }
  return files_[index].get();
}

void RunInputs::Adopt(std::size_t index, std::unique_ptr<InputFile> file) {
  files_[index] = std::move(file);
}

void RunInputs::Close(std::size_t index) {
  if (!files_[index]) return;
  // Added before the file goes: bytesRead() can ask just the open ones, and the total would
  // otherwise drop.
  closedBytes_ += files_[index]->bytesRead();
  files_[index].reset();
}

std::uint64_t RunInputs::bytesRead() const {
  std::uint64_t total = closedBytes_;
  for (const auto& file : files_) {
    if (file) total += file->bytesRead();
  }
  return total;
}

}  // namespace kelda_tool
