/* Whether a host thread that groups and exits leaves memory behind in
 * KELDA_2223.dll: threads created and ended in a loop, thousands of them,
 * each calling CS_Process a few times, and the process's committed private
 * memory (private bytes) read at intervals. Flat means nothing is kept per thread. Run
 * under Wine or Windows:
 *
 *   kelda_bench_thread_exit_memory.exe KELDA_2223.dll DATA_DIR\ WORKLOAD
 *       [THREADS] [CALLS] [LEAK]
 *
 * THREADS (default 5000) threads run four at a time, each making CALLS
 * (default 4) calls on the workload's first requests. The DLL asks not to
 * hear of threads starting and ending (DisableThreadLibraryCalls), but the
 * loader refuses that for a DLL with a TLS directory, which MinGW's runtime
 * gives it: whether per-thread clean-up runs at a thread's exit depends on
 * that, so what a call uses should be given back or pooled when the call
 * ends, and this probe shows whether it is.
 *
 * DATA_DIR "-" skips CS_Prepare (every call then answers that the group is
 * unknown), so that a loader trace (WINEDEBUG=+relay) of the DLL's thread
 * notifications stays short.
 *
 * LEAK (default 0) makes each thread leave that many bytes of its own
 * allocated, a control showing that the measurement sees a leak of that
 * size. */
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

enum { kBufferSize = 1 << 20, kRequests = 64, kLineSize = 1 << 16, kAtOnce = 4, kReports = 10 };

struct Work {
  ProcessFunction process;
  char* requests[kRequests];
  int requestCount;
  int calls;
  size_t leak;
};

/* The control's blocks, left allocated. */
static void* volatile leaked;

struct ThreadWork {
  const struct Work* work;
  int first;
  volatile LONG answered;
};

/* The committed private memory: PagefileUsage, which Windows fills with
 * the same figure as PROCESS_MEMORY_COUNTERS_EX's PrivateUsage and which,
 * unlike PrivateUsage, Wine fills too. */
static SIZE_T PrivateBytes(void) {
  PROCESS_MEMORY_COUNTERS counters;
  counters.cb = sizeof counters;
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return counters.PagefileUsage;
}

static int ReadRequests(const char* path, struct Work* work) {
  FILE* in = fopen(path, "rb");
  if (in == NULL) return 0;
  char* line = malloc(kLineSize);
  while (line != NULL && work->requestCount < kRequests && fgets(line, kLineSize, in)) {
    size_t length = strcspn(line, "\r\n");
    if (length == 0) continue;
    line[length] = '\0';
    work->requests[work->requestCount] = _strdup(line);
    if (work->requests[work->requestCount] != NULL) ++work->requestCount;
  }
  free(line);
  fclose(in);
  return work->requestCount;
}

static DWORD WINAPI GroupAndExit(LPVOID argument) {
  struct ThreadWork* thread = argument;
  const struct Work* work = thread->work;
  char* buffer = malloc(kBufferSize);
  if (buffer == NULL) return 1;
  for (int call = 0; call < work->calls; ++call) {
    const char* request = work->requests[(thread->first + call) % work->requestCount];
    if (work->process(0, request, buffer, kBufferSize) > 3) InterlockedIncrement(&thread->answered);
  }
  free(buffer);
  if (work->leak >= sizeof(void*)) {
    /* Chained from a global, so the compiler cannot drop the allocation. */
    void** kept = malloc(work->leak);
    if (kept != NULL) {
      memset(kept, 1, work->leak);
      *kept = InterlockedExchangePointer(&leaked, kept);
    }
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 4 || argc > 7) {
    fprintf(stderr, "usage: %s KELDA_2223.dll DATA_DIR\\ WORKLOAD [THREADS] [CALLS] [LEAK]\n",
            argv[0]);
    return 2;
  }
  int threads = argc > 4 ? atoi(argv[4]) : 5000;
  static struct Work work;
  work.calls = argc > 5 ? atoi(argv[5]) : 4;
  work.leak = argc > 6 ? (size_t)strtoul(argv[6], NULL, 10) : 0;
  if (threads < kAtOnce * kReports || work.calls <= 0) {
    fprintf(stderr, "THREADS must be at least %d and CALLS positive\n", kAtOnce * kReports);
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
  found = GetProcAddress(library, "CS_Process");
  memcpy(&work.process, &found, sizeof work.process);
  if (prepare == NULL || work.process == NULL) {
    fprintf(stderr, "no CS_Prepare or CS_Process in %s\n", argv[1]);
    return 2;
  }
  /* "-": no preparation, for a trace of the DLL's thread notifications
   * without the preparation's calls. */
  if (strcmp(argv[2], "-") != 0 && !prepare(argv[2])) {
    fprintf(stderr, "CS_Prepare failed on %s\n", argv[2]);
    return 1;
  }
  if (ReadRequests(argv[3], &work) == 0) {
    fprintf(stderr, "cannot read requests from %s\n", argv[3]);
    return 2;
  }

  /* The first tenth warms up (the allocator's pools, the DLL's reusable
   * state for kAtOnce threads at once); growth is counted from there. */
  const int interval = threads / kReports;
  struct ThreadWork slots[kAtOnce];
  long answered = 0;
  SIZE_T baseline = 0;
  SIZE_T highest = 0;
  printf("threads ended  private KiB\n");
  for (int started = 0; started < threads; started += kAtOnce) {
    HANDLE handles[kAtOnce];
    int running = 0;
    for (; running < kAtOnce && started + running < threads; ++running) {
      slots[running].work = &work;
      slots[running].first = started + running;
      slots[running].answered = 0;
      handles[running] = CreateThread(NULL, 0, GroupAndExit, &slots[running], 0, NULL);
      if (handles[running] == NULL) {
        fprintf(stderr, "cannot create thread %d\n", started + running);
        return 2;
      }
    }
    WaitForMultipleObjects((DWORD)running, handles, TRUE, INFINITE);
    for (int i = 0; i < running; ++i) {
      CloseHandle(handles[i]);
      answered += slots[i].answered;
    }
    const int ended = started + running;
    if (ended % interval < kAtOnce || ended == threads) {
      SIZE_T now = PrivateBytes();
      if (baseline == 0) baseline = now;
      if (now > highest) highest = now;
      printf("%13d  %11lu\n", ended, (unsigned long)(now / 1024));
    }
  }
  const SIZE_T last = PrivateBytes();
  const double growth = (double)last - (double)baseline;
  const int measured = threads - interval;
  printf(
      "RESULT threads=%d calls_per_thread=%d answered=%ld private_kib_after_warmup=%lu "
      "private_kib_end=%lu private_kib_highest=%lu growth_bytes_per_thread=%.1f\n",
      threads, work.calls, answered, (unsigned long)(baseline / 1024), (unsigned long)(last / 1024),
      (unsigned long)(highest / 1024), growth / measured);
  return answered == (long)threads * work.calls ? 0 : 1;
}
