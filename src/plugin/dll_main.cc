// The library's entry routine. It only asks for no per-thread attach and
// detach calls, which the library does not use (a loader may still send them:
// Wine does for a library with thread-local storage, as this runtime has);
// nothing of the library is bound to a thread. The processor is built on
// first use, not here. <windows.h> stays out of the files that declare the
// exports because it declares a GetVersion of its own.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
  if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
  return TRUE;
}
