// A host built the way a host built with the platform's own compiler is:
// clang in that compiler's ABI (--target=i686-pc-windows-msvc), no C
// runtime, only KERNEL32. It declares IProcessor as such a host naturally
// would, with a virtual destructor, and calls the processor through it, so
// the compiler lays the table out and picks the calling conventions, not
// this file. Exit code: the number of failed checks.
//
// KELDA_DLL_PATH names the DLL (a compile definition).

extern "C" {
__declspec(dllimport) void* __stdcall LoadLibraryA(const char* path);
__declspec(dllimport) void* __stdcall GetProcAddress(void* module, const char* name);
__declspec(dllimport) void* __stdcall GetStdHandle(unsigned long which);
__declspec(dllimport) int __stdcall WriteFile(void* file, const void* data, unsigned long size,
                                              unsigned long* written, void* overlapped);
__declspec(dllimport) void __stdcall ExitProcess(unsigned int code);
}

class IProcessor {
 public:
  virtual ~IProcessor();
  virtual unsigned int Process(int reserved, const char* request, char* buffer,
                               unsigned int bufferSize) = 0;
  virtual unsigned int GetSchema(char* buffer, unsigned int bufferSize) = 0;
  virtual bool Prepare(const char* directory) = 0;
};

struct PluginInfo {
  int versionMajor;
  int versionMinor;
  const char* pluginName;
  const char* pluginKind;
  const char* protocolFormat;
  const char* description;
};

namespace {

unsigned int failures = 0;
char buffer[65536];

unsigned long Length(const char* text) {
  unsigned long n = 0;
  while (text[n] != '\0') ++n;
  return n;
}

bool Same(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) ++a, ++b;
  return *a == *b;
}

void Print(const char* text) {
  unsigned long written = 0;
  WriteFile(GetStdHandle(static_cast<unsigned long>(-11)), text, Length(text), &written, nullptr);
}

void Check(bool ok, const char* what) {
  Print(ok ? "ok   " : "FAIL ");
  Print(what);
  Print("\n");
  if (!ok) ++failures;
}

template <typename Function>
Function Find(void* module, const char* name) {
  return reinterpret_cast<Function>(GetProcAddress(module, name));
}

}  // namespace

extern "C" int HostMain() {
  void* module = LoadLibraryA(KELDA_DLL_PATH);
  Check(module != nullptr, "LoadLibraryA");
  if (module == nullptr) ExitProcess(1);
  auto getVersion = Find<int (*)()>(module, "GetVersion");
  auto info = Find<PluginInfo (*)()>(module, "Info");
  auto getPlugin = Find<IProcessor* (*)()>(module, "GetPlugin");
  auto getSchema = Find<unsigned int (*)(char*, unsigned int)>(module, "CS_GetSchema");
  Check(getVersion != nullptr && info != nullptr && getPlugin != nullptr && getSchema != nullptr,
        "exports found by name");
  if (failures != 0) ExitProcess(failures);

  Check(getVersion() == 11, "GetVersion() == 11");
  PluginInfo record = info();
  Check(record.versionMajor == 1 && record.versionMinor == 1, "Info() versions");
  Check(Same(record.pluginName, "KELDA_2223") && Same(record.pluginKind, "Processor") &&
            Same(record.protocolFormat, "JSON"),
        "Info() texts");

  IProcessor* processor = getPlugin();
  Check(processor != nullptr && processor == getPlugin(), "GetPlugin() gives one object");
  Check(processor->Process(0, "{}", buffer, 256) == 3 && Same(buffer, "{}"),
        "Process through the table answers {}");
  Check(processor->Process(0, "{}", buffer, 255) == 0, "Process refuses 255 bytes");
  unsigned int schemaLength = processor->GetSchema(nullptr, 0);
  Check(schemaLength > 0 && schemaLength == getSchema(nullptr, 0),
        "GetSchema through the table agrees with CS_GetSchema");
  Check(processor->GetSchema(buffer, sizeof buffer) == schemaLength + 1 &&
            Length(buffer) == schemaLength,
        "GetSchema writes the whole document");
  Check(!processor->Prepare("no such folder\\"), "Prepare through the table reports failure");

  // The virtual destructor's slot: the library keeps its object.
  delete processor;
  Check(getPlugin() == processor && processor->Process(0, "{}", buffer, 256) == 3,
        "the processor survives a host's delete");

  ExitProcess(failures);
  return 0;
}
