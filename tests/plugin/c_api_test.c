/* Calls the plug-in through its header compiled as C. */
#include <stdio.h>
#include <string.h>

#include "kelda/kelda_2223.h"

static int failures = 0;

/* Counts a failure and carries on, so one run reports each failed check; main turns the count into
   the exit status. */
static void Check(int condition, const char* what) {
  if (!condition) {
    fprintf(stderr, "FAILED: %s\n", what);
    ++failures;
  }
}

int main(void) {
  char buffer[512];
  PluginInfo info = Info();
  Check(GetVersion() == 11, "GetVersion is 11");
  Check(info.versionMajor == 1 && info.versionMinor == 1, "Info versions");
  Check(info.pluginName == CS_PluginName(), "Info shares the plug-in name text");
  Check(strcmp(info.pluginKind, "Processor") == 0, "Info kind");
  Check(GetPlugin() != NULL && GetPlugin() == GetPlugin(), "GetPlugin is one object");
  Check(!CS_Prepare(NULL), "CS_Prepare(NULL) fails");
  /* Three is the two characters of {} plus the NUL. The 512-byte buffer is above the minimum that
     CS_Process accepts. */
  Check(CS_Process(0, "{}", buffer, sizeof buffer) == 3 && strcmp(buffer, "{}") == 0,
        "CS_Process answers {}");
  Check(CS_GetSchema(NULL, 0) > 0, "CS_GetSchema reports a length");
  return failures == 0 ? 0 : 1;
}
