/* The memory of a 32-bit Windows process that loads KELDA_2223.dll and
 * prepares one data folder, as a host does, and then reloads it while a
 * second thread keeps grouping. Run under Wine or Windows:
 *
 *   kelda_bench_prepare_memory.exe KELDA_2223.dll DATA_DIR\ [WORKLOAD]
 *
 * Prints whether CS_Prepare succeeded, the peak working set and the peak
 * committed private memory (page-file usage), before and after. With a
 * WORKLOAD (JSON lines), CS_Prepare runs a second time while another
 * thread calls CS_Process on the workload's first requests without pause:
 * the old release stays published, and read, until the new one is built,
 * so both are alive at the peak of the reload. Every peak is checked
 * against the 512 MiB a 32-bit host can spare. */
#include <windows.h>
/* psapi.h needs the types of windows.h. */
#include <psapi.h>

#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef bool (*PrepareFunction)(const char*);
typedef uint32_t (*ProcessFunction)(int32_t, const char*, char*, uint32_t);

enum { kBufferSize = 1 << 20, kRequests = 64, kLineSize = 1 << 16 };
static const unsigned long kLimitKib = 512ul * 1024ul;

static void Counters(PROCESS_MEMORY_COUNTERS* counters) {
  counters->cb = sizeof *counters;
  GetProcessMemoryInfo(GetCurrentProcess(), counters, sizeof *counters);
}

static FARPROC Symbol(HMODULE library, const char* name, const char* path) {
  FARPROC found = GetProcAddress(library, name);
  if (found == NULL) fprintf(stderr, "no %s in %s\n", name, path);
  return found;
}

/* What the grouping thread reads and reports. */
struct Grouping {
  ProcessFunction process;
  char* requests[kRequests];
  int requestCount;
  volatile LONG stop;
  volatile LONG calls;
};

static int ReadRequests(const char* path, struct Grouping* grouping) {
  FILE* in = fopen(path, "rb");
  if (in == NULL) return 0;
  char* line = malloc(kLineSize);
  while (line != NULL && grouping->requestCount < kRequests && fgets(line, kLineSize, in)) {
    size_t length = strcspn(line, "\r\n");
    if (length == 0) continue;
    line[length] = '\0';
    grouping->requests[grouping->requestCount] = _strdup(line);
    if (grouping->requests[grouping->requestCount] != NULL) ++grouping->requestCount;
  }
  free(line);
  fclose(in);
  return grouping->requestCount;
}

static DWORD WINAPI GroupWithoutPause(LPVOID argument) {
  struct Grouping* grouping = argument;
  char* buffer = malloc(kBufferSize);
  if (buffer == NULL) return 1;
  for (unsigned next = 0; InterlockedCompareExchange(&grouping->stop, 0, 0) == 0; ++next) {
    const char* request = grouping->requests[next % (unsigned)grouping->requestCount];
    grouping->process(0, request, buffer, kBufferSize);
    InterlockedIncrement(&grouping->calls);
  }
  free(buffer);
  return 0;
}

static bool Report(const char* step, bool prepared, const PROCESS_MEMORY_COUNTERS* before,
                   const PROCESS_MEMORY_COUNTERS* after) {
  unsigned long peakPrivate = (unsigned long)(after->PeakPagefileUsage / 1024);
  bool within = peakPrivate <= kLimitKib;
  printf(
      "%s: prepared %d; peak working set %lu KiB (%lu before); peak private %lu KiB (%lu "
      "before); at most 512 MiB: %s\n",
      step, prepared ? 1 : 0, (unsigned long)(after->PeakWorkingSetSize / 1024),
      (unsigned long)(before->PeakWorkingSetSize / 1024), peakPrivate,
      (unsigned long)(before->PeakPagefileUsage / 1024), within ? "met" : "MISSED");
  return within;
}

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    fprintf(stderr, "usage: %s KELDA_2223.dll DATA_DIR\\ [WORKLOAD]\n", argv[0]);
    return 2;
  }
  HMODULE library = LoadLibraryA(argv[1]);
  if (library == NULL) {
    fprintf(stderr, "cannot load %s\n", argv[1]);
    return 2;
  }
  PrepareFunction prepare;
  ProcessFunction process;
  FARPROC found = Symbol(library, "CS_Prepare", argv[1]);
  memcpy(&prepare, &found, sizeof prepare);
  found = Symbol(library, "CS_Process", argv[1]);
  memcpy(&process, &found, sizeof process);
  if (prepare == NULL || process == NULL) return 2;

  PROCESS_MEMORY_COUNTERS before;
  PROCESS_MEMORY_COUNTERS after;
  Counters(&before);
  bool prepared = prepare(argv[2]);
  Counters(&after);
  bool within = Report("CS_Prepare", prepared, &before, &after);
  if (!prepared) return 1;
  if (argc == 3) return within ? 0 : 3;

  static struct Grouping grouping;
  grouping.process = process;
  if (ReadRequests(argv[3], &grouping) == 0) {
    fprintf(stderr, "cannot read requests from %s\n", argv[3]);
    return 2;
  }
  HANDLE thread = CreateThread(NULL, 0, GroupWithoutPause, &grouping, 0, NULL);
  if (thread == NULL) {
    fprintf(stderr, "cannot start the grouping thread\n");
    return 2;
  }
  /* The reload starts once grouping is under way. */
  while (InterlockedCompareExchange(&grouping.calls, 0, 0) == 0) Sleep(1);
  before = after;
  LONG callsBefore = InterlockedCompareExchange(&grouping.calls, 0, 0);
  bool reloaded = prepare(argv[2]);
  LONG callsDuring = InterlockedCompareExchange(&grouping.calls, 0, 0) - callsBefore;
  Counters(&after);
  InterlockedExchange(&grouping.stop, 1);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  within = Report("reload while grouping", reloaded, &before, &after) && within;
  printf("reload while grouping: %ld CS_Process calls on the other thread during the reload\n",
         (long)callsDuring);
  return reloaded ? (within ? 0 : 3) : 1;
}
