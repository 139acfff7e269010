/* The memory of a 32-bit Windows process that loads KELDA_2223.dll and
 * prepares one data folder, as a host does. Run under Wine or Windows:
 *
 *   kelda_bench_prepare_memory.exe KELDA_2223.dll DATA_DIR\
 *
 * Prints whether CS_Prepare succeeded, the peak working set and the peak
 * committed private memory (page-file usage), before and after. */
#include <windows.h>
/* psapi.h needs the types of windows.h. */
#include <psapi.h>

#include <stdbool.h>
#include <stdio.h>

typedef bool (*PrepareFunction)(const char*);

static void Counters(PROCESS_MEMORY_COUNTERS* counters) {
  counters->cb = sizeof *counters;
  GetProcessMemoryInfo(GetCurrentProcess(), counters, sizeof *counters);
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s KELDA_2223.dll DATA_DIR\\\n", argv[0]);
    return 2;
  }
  HMODULE library = LoadLibraryA(argv[1]);
  if (library == NULL) {
    fprintf(stderr, "cannot load %s\n", argv[1]);
    return 2;
  }
  PrepareFunction prepare;
  FARPROC found = GetProcAddress(library, "CS_Prepare");
  memcpy(&prepare, &found, sizeof prepare);
  if (prepare == NULL) {
    fprintf(stderr, "no CS_Prepare in %s\n", argv[1]);
    return 2;
  }
  PROCESS_MEMORY_COUNTERS before;
  PROCESS_MEMORY_COUNTERS after;
  Counters(&before);
  bool prepared = prepare(argv[2]);
  Counters(&after);
  printf("prepared %d; peak working set %lu KiB (%lu before); peak private %lu KiB (%lu before)\n",
         prepared ? 1 : 0, (unsigned long)(after.PeakWorkingSetSize / 1024),
         (unsigned long)(before.PeakWorkingSetSize / 1024),
         (unsigned long)(after.PeakPagefileUsage / 1024),
         (unsigned long)(before.PeakPagefileUsage / 1024));
  return prepared ? 0 : 1;
}
