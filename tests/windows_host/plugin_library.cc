/*
 * Loads the DLL, looks up its eleven functions by name and keeps the pointers for the tests,
 * recording why when that fails. Callers check ok() before using the pointers, since a failed load
 * leaves them all null. The path helper turns build-style paths into the absolute backslash form.
 */
#include "plugin_library.h"

#include <windows.h>

#include <vector>

namespace kelda_host {
namespace {

HMODULE Module(void* module) { return static_cast<HMODULE>(module); }

}  // namespace

template <typename Function>
void PluginLibrary::Resolve(const char* name, Function& slot) {
  slot = FindFunction<Function>(name);
  // Collects names instead of stopping at the first, so one run reports them all, as in "Info,
  // CS_Process".
  if (slot == nullptr) failure_ += std::string(failure_.empty() ? "" : ", ") + name;
}

PluginLibrary::PluginLibrary(const std::string& path) {
  module_ = LoadLibraryA(path.c_str());
  if (module_ == nullptr) {
    failure_ = "LoadLibraryA(" + path + ") failed, error " + std::to_string(GetLastError());
    return;
  }
  Resolve("GetVersion", exports_.getVersion);
  Resolve("Info", exports_.info);
  Resolve("GetPlugin", exports_.getPlugin);
  Resolve("CS_PluginName", exports_.pluginName);
  Resolve("CS_ProtocolFormat", exports_.protocolFormat);
  Resolve("CS_Description", exports_.description);
  Resolve("CS_VersionMjr", exports_.versionMajor);
  Resolve("CS_VersionMnr", exports_.versionMinor);
  Resolve("CS_Prepare", exports_.prepare);
  Resolve("CS_Process", exports_.process);
  Resolve("CS_GetSchema", exports_.getSchema);
  if (!failure_.empty()) {
    failure_ = "exports not found: " + failure_;
    return;
  }
  ok_ = true;
}

PluginLibrary::~PluginLibrary() {
  if (module_ != nullptr) FreeLibrary(Module(module_));
}

PluginLibrary::AnyFunction PluginLibrary::FindAny(const char* name) const {
  // After a failed load, lookups answer null rather than passing a null module on.
  if (module_ == nullptr) return nullptr;
  return reinterpret_cast<AnyFunction>(GetProcAddress(Module(module_), name));
}

const void* PluginLibrary::FindData(const char* name) const {
  return reinterpret_cast<const void*>(FindAny(name));
}

std::string WindowsPath(const std::string& path, bool trailingSeparator) {
  std::string native = path;
  for (char& c : native) {
    if (c == '/') c = '\\';
  }
  std::vector<char> full(MAX_PATH * 4);
  DWORD length =
      GetFullPathNameA(native.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  // Zero means failure, and a length beyond the buffer is the size needed. Either way the path
  // with its slashes converted is kept.
  if (length > 0 && length < full.size()) native.assign(full.data(), length);
  if (trailingSeparator && (native.empty() || native.back() != '\\')) native += '\\';
  return native;
}

}  // namespace kelda_host
