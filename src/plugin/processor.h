#ifndef KELDA_PLUGIN_PROCESSOR_H_
#define KELDA_PLUGIN_PROCESSOR_H_

#include <cstdint>
#include <memory>
#include <mutex>

#include "kelda/kelda_2223.h"
#include "plugin/arena_pool.h"
#include "plugin/prepared_release.h"
#include "plugin/release_publisher.h"

namespace kelda {

// The one implementation of IProcessor. Each Prepare builds a new release
// aside and publishes it; Process and GetSchema answer wholly from the
// release that was current when they started, on any number of threads,
// also while a Prepare runs. Prepare calls are serialised.
class Processor final : public IProcessor {
 public:
  Processor();
  Processor(const Processor&) = delete;
  Processor& operator=(const Processor&) = delete;

  // A host may call these through the table, past the exports' catch, and
  // an exception cannot cross into it: each catches everything (out of
  // memory) and answers as for a failure.
  uint32_t Process(int32_t reserved, const char* request, char* buffer,
                   uint32_t bufferSize) noexcept override;
  uint32_t GetSchema(char* buffer, uint32_t bufferSize) noexcept override;
  bool Prepare(const char* directory) noexcept override;

 private:
  // Publishes `next`, or the failed state when it is null, and frees the
  // release it replaces once no call reads that any more.
  void Publish(std::unique_ptr<const PreparedRelease> next) noexcept;

  // What a host sees before any load succeeded: no modes.
  PreparedRelease unprepared;
  // What it sees after a failed load once the modes were registered: both
  // modes present but unprepared.
  PreparedRelease failedAfterRegistration;
  ReleasePublisher publisher{&unprepared};

  // The memory of the grouping calls (see ArenaPool for why not per thread).
  ArenaPool arenas;

  std::mutex prepareMutex;
  // Guarded by prepareMutex.
  std::unique_ptr<const PreparedRelease> publishedRelease;
  bool modesRegistered = false;
};

// The process-wide processor, built on first use (thread-safe) and never
// destroyed: threads a host left running may still call it while the
// process exits.
Processor& ProcessorInstance();

}  // namespace kelda

#endif  // KELDA_PLUGIN_PROCESSOR_H_
