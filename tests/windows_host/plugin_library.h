#ifndef KELDA_TESTS_WINDOWS_HOST_PLUGIN_LIBRARY_H_
#define KELDA_TESTS_WINDOWS_HOST_PLUGIN_LIBRARY_H_

// The plug-in as a Windows host sees it: a DLL loaded by path whose exports
// are looked up by name. The types here are the host's own, written from the
// interface description rather than taken from the library's header, so the
// tests check the binary interface and not just agreement with that header.

#include <cstdint>
#include <string>

namespace kelda_host {

struct PluginInfoRecord {
  int32_t versionMajor;
  int32_t versionMinor;
  const char* pluginName;
  const char* pluginKind;
  const char* protocolFormat;
  const char* description;
};

// GCC applies thiscall to function pointer types as asked, but warns that it
// is not a member function; these pointers stand in for members.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"

// The processor's virtual table as the platform's own compiler lays it out
// for a class with a virtual destructor and three virtual functions: one
// deleting destructor taking a flags word, then the functions in order, all
// with the member calling convention (this in ECX, the callee pops).
struct ProcessorTable {
  void*(__attribute__((thiscall)) * deletingDestructor)(void* self, unsigned int flags);
  uint32_t(__attribute__((thiscall)) * process)(void* self, int32_t reserved, const char* request,
                                                char* buffer, uint32_t bufferSize);
  uint32_t(__attribute__((thiscall)) * getSchema)(void* self, char* buffer, uint32_t bufferSize);
  bool(__attribute__((thiscall)) * prepare)(void* self, const char* directory);
};

// The special members exported under the platform compiler's names; like
// that compiler's, the constructors return the object.
using ConstructFunction = void*(__attribute__((thiscall)) *)(void* self);
using CopyFunction = void*(__attribute__((thiscall)) *)(void* self, const void* other);

#pragma GCC diagnostic pop

// An object of the interface: nothing but its table pointer.
struct ProcessorObject {
  const ProcessorTable* table;
};

struct PluginExports {
  int32_t (*getVersion)();
  PluginInfoRecord (*info)();
  ProcessorObject* (*getPlugin)();
  const char* (*pluginName)();
  const char* (*protocolFormat)();
  const char* (*description)();
  int32_t (*versionMajor)();
  int32_t (*versionMinor)();
  bool (*prepare)(const char* directory);
  uint32_t (*process)(int32_t reserved, const char* request, char* buffer, uint32_t bufferSize);
  uint32_t (*getSchema)(char* buffer, uint32_t bufferSize);
};

// One loaded copy of the DLL, unloaded on destruction. Not copyable.
class PluginLibrary {
 public:
  explicit PluginLibrary(const std::string& path);
  ~PluginLibrary();
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  // True when the DLL loaded and every one of the eleven functions was found.
  bool ok() const { return ok_; }
  // What went wrong when !ok().
  const std::string& failure() const { return failure_; }
  const PluginExports& exports() const { return exports_; }

  // The address of any export, function or data, by exact name; null when
  // the DLL has no such export.
  const void* FindData(const char* name) const;
  template <typename Function>
  Function FindFunction(const char* name) const {
    return reinterpret_cast<Function>(FindAny(name));
  }

 private:
  using AnyFunction = void (*)();
  AnyFunction FindAny(const char* name) const;
  // Looks `name` up into `slot`; a missing name is added to failure_.
  template <typename Function>
  void Resolve(const char* name, Function& slot);

  void* module_ = nullptr;
  bool ok_ = false;
  std::string failure_;
  PluginExports exports_{};
};

// `path` as an absolute Windows path with backslashes; `trailingSeparator`
// appends one, as the plug-in's data folder argument needs.
std::string WindowsPath(const std::string& path, bool trailingSeparator);

}  // namespace kelda_host

#endif  // KELDA_TESTS_WINDOWS_HOST_PLUGIN_LIBRARY_H_
