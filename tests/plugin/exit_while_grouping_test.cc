// A host that exits while threads it left running still group: the
// plug-in's state is never destroyed at exit, so those threads never meet a
// freed store. Each round forks a process that starts eight detached
// grouping threads and exits under them.
#include <gtest/gtest.h>

#if !defined(_WIN32)

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "kelda/kelda_2223.h"
#include "support/golden_cases.h"

namespace {

constexpr int kExits = 40;
constexpr int kThreads = 8;

[[noreturn]] void GroupOnDetachedThreadsThenExit(const std::string& request) {
  if (!CS_Prepare(KELDA_SAMPLE_DATA_DIR)) std::_Exit(3);
  for (int t = 0; t < kThreads; ++t) {
    std::thread([&request] {
      std::string buffer(1 << 16, '\0');
      for (;;) {
        CS_Process(0, request.c_str(), &buffer[0], static_cast<uint32_t>(buffer.size()));
        CS_GetSchema(&buffer[0], static_cast<uint32_t>(buffer.size()));
      }
    }).detach();
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::exit(0);
}

TEST(ExitWhileGrouping, ProcessExitsCleanlyUnderGroupingThreads) {
  const auto cases = kelda_test::LoadGoldenCases(KELDA_GOLDEN_DIR);
  ASSERT_FALSE(cases.empty());
  std::string request;
  for (const auto& c : cases) {
    if (c.name == "apc_several_episodes") request = c.request;
  }
  ASSERT_FALSE(request.empty());
  int crashed = 0;
  for (int round = 0; round < kExits; ++round) {
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) GroupOnDetachedThreadsThenExit(request);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++crashed;
  }
  EXPECT_EQ(crashed, 0) << "exits that crashed or failed, of " << kExits;
}

}  // namespace

#endif  // !_WIN32
