// The library's entry routine. It only turns off the per-thread attach and
// detach calls, which the library does not use; the processor is built on
// first use, not here. <windows.h> stays out of the files that declare the
// exports because it declares a GetVersion of its own.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
  if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
  return TRUE;
}
