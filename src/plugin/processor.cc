/*
 * Keeps one release published for the host's calls: Prepare builds the next one under a mutex and
 * swaps it in, while Process and GetSchema pin whichever is current without taking that mutex. A
 * failed load puts one of two standing fallback releases in its place, so data from an earlier
 * load does not stay in use.
 */
#include "plugin/processor.h"

#include <cstdlib>
#include <vector>

#include "model/field_error.h"
#include "model/spell.h"
#include "plugin/request_answer.h"
#include "protocol/schema_writer.h"

namespace kelda {
namespace {

constexpr uint32_t kMinimumBufferSize = 256;
constexpr const char* kDataKeyVariable = "KELDA_DATA_KEY";

// The data key for the next load: the environment's when set and non-empty.
std::string DataKeySetting() {
  const char* fromEnvironment = std::getenv(kDataKeyVariable);
  if (fromEnvironment != nullptr && fromEnvironment[0] != '\0') return fromEnvironment;
  return kDefaultDataKey;
}

}  // namespace

Processor& ProcessorInstance() {
  // Leaked on purpose: no destructor may run while a detached host thread
  // still groups during exit.
  static Processor* const processor = new Processor;
  return *processor;
}

Processor::Processor() { failedAfterRegistration.RegisterModes(); }

void Processor::Publish(std::unique_ptr<const PreparedRelease> next) noexcept {
  const PreparedRelease* shown = next.get();
  if (shown == nullptr) shown = modesRegistered ? &failedAfterRegistration : &unprepared;
  publisher.Replace(shown);
  // Must follow Replace, which waits until no reader pins the old release: this assignment
  // destroys it, and in the other order a running call could read freed data.
  publishedRelease = std::move(next);
}

bool Processor::Prepare(const char* directory) noexcept try {
  if (directory == nullptr) return false;
  std::lock_guard<std::mutex> lock(prepareMutex);
  try {
    auto release = std::make_unique<PreparedRelease>();
    release->referenceData.dataKey = DataKeySetting();
    const bool prepared = release->LoadAndPrepare(std::string(directory));
    if (!release->dataLoaded) {
      Publish(nullptr);
      return false;
    }
    // Never cleared again, so a later failed load shows the modes as registered but unprepared.
    modesRegistered = true;
    // Published even when a mode failed to prepare: the data loaded, so the new release takes over
    // although the host is told false.
    Publish(std::move(release));
    return prepared;
  } catch (...) {
    Publish(nullptr);
    return false;
  }
} catch (...) {
  // Reached when taking the lock throws; nothing was published, so the current release stays.
  return false;
}

uint32_t Processor::Process(int32_t reserved, const char* request, char* buffer,
                            uint32_t bufferSize) noexcept try {
  (void)reserved;
  if (buffer == nullptr || bufferSize < kMinimumBufferSize) return 0;
  const ArenaPool::Lease lease = arenas.Take();
  const ReleasePublisher::Reader reader = publisher.Pin();
  return AnswerRequest(reader.release(), request, buffer, bufferSize, nullptr, &lease.arena());
} catch (...) {
  // Out of memory: whatever was written is replaced by an empty answer.
  if (buffer != nullptr && bufferSize >= kMinimumBufferSize) {
    // The three bytes fit, since the buffer was just checked to hold at least 256.
    buffer[0] = '{';
    buffer[1] = '}';
    buffer[2] = '\0';
  }
  return 0;
}

uint32_t Processor::GetSchema(char* buffer, uint32_t bufferSize) noexcept try {
  const ReleasePublisher::Reader reader = publisher.Pin();
  const PreparedRelease& release = reader.release();
  std::vector<ModeSchema> schemas;
  schemas.reserve(release.modes.size());
  for (const auto& entry : release.modes) {
    const IModeProcessor& mode = *entry.second;
    schemas.push_back(ModeSchema{mode.Name(), mode.Description(), mode.MaxEpisodes(),
                                 mode.HideSpellOutput(), mode.InputSpellFields(),
                                 mode.InputEpisodeFields(), mode.OutputSpellFields(),
                                 mode.OutputEpisodeFields()});
  }
  return WriteSchema(schemas, buffer, bufferSize);
} catch (...) {
  return 0;
}

}  // namespace kelda
