/*
 * Paints a throttled status line on a terminal and wipes it again. Update drops calls that come
 * too soon and passes the rest to Show, which rewrites the line in place. Finish erases it, and
 * the shown_ flag it shares with Show keeps it silent when nothing is displayed.
 */
#include "group_progress.h"

#include "platform.h"

#include <cmath>

namespace kelda_tool {
namespace {

constexpr std::chrono::milliseconds kInterval(250);

// "1:02:03" or "2:03".
void FormatDuration(double seconds, char* text, std::size_t size) {
  // Rounding once, before the split, lets the parts carry: 3723.4 becomes 3723, which gives 1
  // hour, 62 % 60 = 2 minutes and 3 seconds.
  long long whole = std::llround(seconds);
  long long hours = whole / 3600;
  long long minutes = (whole / 60) % 60;
  long long rest = whole % 60;
  if (hours > 0) {
    std::snprintf(text, size, "%lld:%02lld:%02lld", hours, minutes, rest);
  } else {
    std::snprintf(text, size, "%lld:%02lld", minutes, rest);
  }
}

}  // namespace

ProgressMeter::ProgressMeter(std::FILE* terminal, bool enabled, std::int64_t totalBytes)
    : terminal_(terminal),
      enabled_(enabled),
      totalBytes_(totalBytes),
      start_(std::chrono::steady_clock::now()),
      lastShown_(start_) {}

bool ProgressMeter::StderrIsTerminal() { return ShowsStatusLine(stderr); }

bool ProgressMeter::StdoutIsTerminal() { return IsConsole(stdout); }

void ProgressMeter::Update(std::uint64_t spells, std::uint64_t bytesRead) {
  if (!enabled_) return;
  auto now = std::chrono::steady_clock::now();
  if (now - lastShown_ < kInterval) return;
  lastShown_ = now;
  Show(spells, bytesRead, std::chrono::duration<double>(now - start_).count());
}

void ProgressMeter::Show(std::uint64_t spells, std::uint64_t bytesRead, double elapsed) {
  char spent[32];
  FormatDuration(elapsed, spent, sizeof spent);
  double rate = elapsed > 0 ? static_cast<double>(spells) / elapsed : 0.0;
  char line[160];
  int used = std::snprintf(line, sizeof line, "\r%llu spells, %.0f spells/s, %s elapsed",
                           static_cast<unsigned long long>(spells), rate, spent);
  // snprintf returns the length it wanted, which can exceed the buffer; without this test the
  // append could start past its end.
  if (totalBytes_ > 0 && used > 0 && static_cast<std::size_t>(used) < sizeof line) {
    double share = static_cast<double>(bytesRead) / static_cast<double>(totalBytes_);
    if (share > 1.0) share = 1.0;
    char left[32] = "?";
    // Assumes a steady reading speed: a quarter read after 10 s gives 10 * 0.75 / 0.25 = 30 s.
    // With nothing read yet, "?" stays.
    if (share > 0.0) FormatDuration(elapsed * (1.0 - share) / share, left, sizeof left);
    std::snprintf(line + used, sizeof line - static_cast<std::size_t>(used), ", %.1f%%, %s left",
                  share * 100.0, left);
  }
  // Erase to the end of the line, so a shorter line leaves nothing behind.
  std::fprintf(terminal_, "%s\x1b[K", line);
  std::fflush(terminal_);
  shown_ = true;
}

void ProgressMeter::Finish() {
  if (!enabled_ || !shown_) return;
  std::fprintf(terminal_, "\r\x1b[K");
  std::fflush(terminal_);
  shown_ = false;
}

}  // namespace kelda_tool
