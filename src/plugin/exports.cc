// The C entry points. Each is a shim: check the arguments, forward to the
// processor, and catch everything, since nothing may be thrown into a host.
#include "kelda/kelda_2223.h"
#include "plugin/processor.h"

namespace {

// These arrays have static storage, so the pointers returned by Info and the CS_ getters stay
// valid while the library is loaded, and the host must not free them.
const char kPluginName[] = "KELDA_2223";
const char kPluginKind[] = "Processor";
const char kProtocolFormat[] = "JSON";
const char kDescription[] = "KELDA 2022/23 Operational Tool";

constexpr int32_t kVersionMajor = 1;
constexpr int32_t kVersionMinor = 1;
// GetVersion reports this number alone; the major and minor numbers travel separately, through
// Info and the CS_Version functions.
constexpr int32_t kInterfaceVersion = 11;

}  // namespace

extern "C" {

int32_t GetVersion(void) { return kInterfaceVersion; }

PluginInfo Info(void) {
  return PluginInfo{kVersionMajor, kVersionMinor,   kPluginName,
                    kPluginKind,   kProtocolFormat, kDescription};
}

// Building the processor on first use can throw; the caller then gets null, and the next call
// tries the construction again.
IProcessor* GetPlugin(void) {
  try {
    return &kelda::ProcessorInstance();
  } catch (...) {
    return nullptr;
  }
}

const char* CS_PluginName(void) { return kPluginName; }
const char* CS_ProtocolFormat(void) { return kProtocolFormat; }
const char* CS_Description(void) { return kDescription; }
int32_t CS_VersionMjr(void) { return kVersionMajor; }
int32_t CS_VersionMnr(void) { return kVersionMinor; }

bool CS_Prepare(const char* directory) {
  try {
    IProcessor* processor = GetPlugin();
    return processor != nullptr && processor->Prepare(directory);
  } catch (...) {
    return false;
  }
}

uint32_t CS_Process(int32_t reserved, const char* request, char* buffer, uint32_t bufferSize) {
  try {
    IProcessor* processor = GetPlugin();
    // A 0 can mean that no processor could be built, that Process refused the buffer, or that an
    // exception was caught; the host cannot tell these apart.
    return processor == nullptr ? 0 : processor->Process(reserved, request, buffer, bufferSize);
  } catch (...) {
    return 0;
  }
}

uint32_t CS_GetSchema(char* buffer, uint32_t bufferSize) {
  try {
    IProcessor* processor = GetPlugin();
    return processor == nullptr ? 0 : processor->GetSchema(buffer, bufferSize);
  } catch (...) {
    return 0;
  }
}

}  // extern "C"
