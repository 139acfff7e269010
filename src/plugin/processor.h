#ifndef KELDA_PLUGIN_PROCESSOR_H_
#define KELDA_PLUGIN_PROCESSOR_H_

#include <cstdint>
#include <map>
#include <string>

#include "kelda/kelda_2223.h"
#include "modes/apc_processor.h"
#include "modes/mode_processor.h"
#include "modes/nac_processor.h"
#include "refdata/reference_data.h"

namespace kelda {

// The one implementation of IProcessor: owns the reference data and both
// modes. Prepare must run alone; after it returned, Process and GetSchema
// may run on any number of threads at once (they only read the members).
class Processor final : public IProcessor {
 public:
  Processor() = default;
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
  ReferenceData referenceData;
  // Registered modes, by name; the entries point at the members below.
  std::map<std::string, IModeProcessor*> modes;
  NacProcessor nacMode;
  ApcProcessor apcMode;
  // False after a load that failed: the registered modes hold no references
  // into the store and decline every spell until a load succeeds.
  bool dataLoaded = false;
};

// The process-wide processor, built on first use (thread-safe) and destroyed
// when the library unloads.
Processor& ProcessorInstance();

}  // namespace kelda

#endif  // KELDA_PLUGIN_PROCESSOR_H_
