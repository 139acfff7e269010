/* A host built against the installed package: the header from its include
 * folder, the library by its installed name. Exits 0 when the plug-in
 * reports its fixed numbers, which never follow the package version. */
#include <stdio.h>
#include <string.h>

#include <kelda/kelda_2223.h>

int main(void) {
  PluginInfo info = Info();
  int ok = GetVersion() == 11 && CS_VersionMjr() == 1 && CS_VersionMnr() == 1 &&
           info.versionMajor == 1 && info.versionMinor == 1 &&
           strcmp(CS_PluginName(), "KELDA_2223") == 0;
  printf("%s %d.%d, interface %d\n", CS_PluginName(), (int)CS_VersionMjr(), (int)CS_VersionMnr(),
         (int)GetVersion());
  return ok ? 0 : 1;
}
