#include "plugin/processor.h"

#include <cstdlib>
#include <vector>

#include "model/field_error.h"
#include "model/spell.h"
#include "protocol/fixed_buffer_stream.h"
#include "protocol/json_writer.h"
#include "protocol/request_reader.h"
#include "protocol/response_writer.h"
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
  static Processor processor;
  return processor;
}

bool Processor::Prepare(const char* directory) noexcept try {
  if (directory == nullptr) return false;
  // The modes point into tables that the load is about to destroy.
  apcMode.Reset();
  nacMode.Reset();
  dataLoaded = false;

  referenceData.dataKey = DataKeySetting();
  LoadResult loaded = referenceData.Load(std::string(directory));
  if (!loaded.ok()) return false;
  dataLoaded = true;

  modes.emplace(nacMode.Name(), &nacMode);
  modes.emplace(apcMode.Name(), &apcMode);
  bool prepared = true;
  for (auto& entry : modes) prepared = entry.second->Prepare(referenceData) && prepared;
  return prepared;
} catch (...) {
  dataLoaded = false;
  return false;
}

uint32_t Processor::Process(int32_t reserved, const char* request, char* buffer,
                            uint32_t bufferSize) noexcept try {
  (void)reserved;
  if (buffer == nullptr || bufferSize < kMinimumBufferSize) return 0;

  FixedBufferStream stream(buffer, bufferSize);
  JsonWriter writer(stream);
  writer.StartObject();

  Request parsed;
  Spell spell;
  if (ReadRequest(request, parsed, spell)) {
    auto found = modes.find(parsed.group);
    OutputFields outputs{nullptr, nullptr};
    bool grouped = false;
    if (found == modes.end()) {
      spell.fields.errors.emplace_back("PLUGIN", "Unknown grouping method, please use APC/NAC");
    } else {
      const IModeProcessor& mode = *found->second;
      outputs = OutputFields{mode.OutputSpellFields(), mode.OutputEpisodeFields()};
      const char* failure = "Internal grouping processor error";
      if (dataLoaded) {
        const GroupingResult result = mode.Process(spell);
        grouped = result.grouped();
        if (result.stopReason() != nullptr) failure = result.stopReason();
      }
      if (!grouped) spell.fields.errors.emplace_back("PLUGIN", failure);
    }
    WriteResponseMembers(spell, parsed, grouped ? &outputs : nullptr, writer);
  }

  writer.EndObject();
  return stream.count();
} catch (...) {
  return 0;
}

uint32_t Processor::GetSchema(char* buffer, uint32_t bufferSize) noexcept try {
  std::vector<ModeSchema> schemas;
  schemas.reserve(modes.size());
  for (const auto& entry : modes) {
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
