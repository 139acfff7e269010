// Exhausted memory, one allocation at a time: this program replaces the
// global operator new (which the plug-in, RapidJSON included, allocates
// through) with one that fails exactly the N-th allocation after it is
// armed. For N = 1, 2, 3 ... a CS_Prepare of the sample data and a
// CS_Process of every golden request must end cleanly (false, or 0 with
// "{}" at the start of the buffer) or give the right answer, and the next
// call with memory available must work. LeakSanitizer (the asan preset)
// reports anything a failed call leaked.
// The sweep is complete: every N up to the call's own allocation count.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kelda/kelda_2223.h"
#include "support/golden_cases.h"
#include "support/plugin_answers.h"

namespace {

// Allocations left before the one that fails; negative when disarmed.
std::atomic<long> allocationsBeforeFailure{-1};
std::atomic<long> allocationsSeen{0};

bool ShouldFail() {
  allocationsSeen.fetch_add(1, std::memory_order_relaxed);
  return allocationsBeforeFailure.fetch_sub(1, std::memory_order_relaxed) == 0;
}

void* Allocate(std::size_t size, std::size_t alignment) {
  if (ShouldFail()) return nullptr;
  if (size == 0) size = 1;
  if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
  void* block = nullptr;
  return posix_memalign(&block, alignment, size) == 0 ? block : nullptr;
}

void* AllocateOrThrow(std::size_t size, std::size_t alignment) {
  void* block = Allocate(size, alignment);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

}  // namespace

void* operator new(std::size_t size) { return AllocateOrThrow(size, 0); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size, 0); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, 0); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, 0); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return AllocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return AllocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }

namespace {

// Runs `call` with the N-th allocation failing (none for 0); returns the
// allocations the call made.
template <typename Call>
long WithFailingAllocation(long n, Call&& call) {
  allocationsSeen.store(0);
  allocationsBeforeFailure.store(n - 1);
  call();
  allocationsBeforeFailure.store(-1);
  return allocationsSeen.load();
}

long AllocationsOf(const std::function<void()>& call) { return WithFailingAllocation(0, call); }

class AllocationFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    cases_ = kelda_test::LoadGoldenCases(KELDA_GOLDEN_DIR);
    ASSERT_FALSE(cases_.empty());
  }
  // The release answers every golden request as expected.
  void ExpectGoldenAnswers(const std::string& context) {
    for (const auto& c : cases_) {
      ASSERT_EQ(kelda_test::ProcessFully(c.request), c.expected) << c.name << ", " << context;
    }
  }
  std::vector<kelda_test::GoldenCase> cases_;
};

TEST_F(AllocationFailure, PrepareFailsCleanlyOrLoadsEverything) {
  const long total = AllocationsOf([] { ASSERT_TRUE(CS_Prepare(KELDA_SAMPLE_DATA_DIR)); });
  ASSERT_GT(total, 0);
  for (long n = 1; n <= total; ++n) {
    bool prepared = true;
    WithFailingAllocation(n, [&] { prepared = CS_Prepare(KELDA_SAMPLE_DATA_DIR); });
    const std::string context = "allocation " + std::to_string(n) + " of " + std::to_string(total);
    if (prepared) {
      // A preparation that claims success holds all of its data.
      ExpectGoldenAnswers(context);
    } else {
      // The failed state: spells are declined, and the next preparation works.
      const std::string declined = kelda_test::ProcessFully(cases_.front().request);
      EXPECT_TRUE(declined == "{}" ||
                  declined.find("Internal grouping processor error") != std::string::npos)
          << declined << ", " << context;
      ASSERT_TRUE(CS_Prepare(KELDA_SAMPLE_DATA_DIR)) << context;
    }
  }
  ExpectGoldenAnswers("after the sweep");
}

TEST_F(AllocationFailure, ProcessAnswersEmptyOrCompletely) {
  ASSERT_TRUE(CS_Prepare(KELDA_SAMPLE_DATA_DIR));
  std::string buffer(1 << 16, 'x');
  const auto size = static_cast<uint32_t>(buffer.size());
  for (const auto& c : cases_) {
    const long total = AllocationsOf([&] { CS_Process(0, c.request.c_str(), &buffer[0], size); });
    for (long n = 1; n <= total; ++n) {
      uint32_t result = 1;
      buffer.assign(buffer.size(), 'x');
      WithFailingAllocation(n,
                            [&] { result = CS_Process(0, c.request.c_str(), &buffer[0], size); });
      const std::string context = c.name + ", allocation " + std::to_string(n);
      if (result == 0) {
        EXPECT_STREQ(buffer.c_str(), "{}") << context;
      } else {
        EXPECT_EQ(buffer.substr(0, result - 1), c.expected) << context;
      }
      ASSERT_EQ(kelda_test::ProcessFully(c.request), c.expected) << context;
    }
  }
}

TEST_F(AllocationFailure, SchemaAnswersNothingOrCompletely) {
  ASSERT_TRUE(CS_Prepare(KELDA_SAMPLE_DATA_DIR));
  const std::string expected =
      kelda_test::ReadExpectation(std::string(KELDA_GOLDEN_DIR) + "/schema.json");
  std::string buffer(1 << 16, '\0');
  const auto size = static_cast<uint32_t>(buffer.size());
  const long total = AllocationsOf([&] { CS_GetSchema(&buffer[0], size); });
  for (long n = 1; n <= total; ++n) {
    uint32_t result = 1;
    WithFailingAllocation(n, [&] { result = CS_GetSchema(&buffer[0], size); });
    if (result != 0) {
      EXPECT_EQ(buffer.substr(0, result - 1), expected) << n;
    }
    ASSERT_EQ(CS_GetSchema(&buffer[0], size), expected.size() + 1) << n;
  }
}

}  // namespace
