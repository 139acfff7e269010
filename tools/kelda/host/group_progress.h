#ifndef KELDA_TOOLS_KELDA_HOST_GROUP_PROGRESS_H_
#define KELDA_TOOLS_KELDA_HOST_GROUP_PROGRESS_H_

#include <chrono>
#include <cstdint>
#include <cstdio>

namespace kelda_tool {

// One status line on a terminal, rewritten in place a few times a second:
// spells done, rate, elapsed and, when the input size is known, the share
// read and the time left. Called from one thread at a time.
class ProgressMeter {
 public:
  // Shows nothing unless `enabled`. `totalBytes` is -1 when unknown.
  ProgressMeter(std::FILE* terminal, bool enabled, std::int64_t totalBytes);

  void Update(std::uint64_t spells, std::uint64_t bytesRead);
  // Clears the status line, for a message or at the end; Update shows it again.
  void Finish();

  // True when standard error, or standard output, is a terminal.
  static bool StderrIsTerminal();
  static bool StdoutIsTerminal();

 private:
  void Show(std::uint64_t spells, std::uint64_t bytesRead, double elapsed);

  std::FILE* terminal_;
  bool enabled_;
  std::int64_t totalBytes_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastShown_;
  bool shown_ = false;
};

}  // namespace kelda_tool

#endif  // KELDA_TOOLS_KELDA_HOST_GROUP_PROGRESS_H_
