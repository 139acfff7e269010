/*
 * Joins the package version and commit, both built in, with the name and numbers the plug-in's
 * exports return when called.
 */
#include "tool_version.h"

#include "kelda/kelda_2223.h"
#include "kelda_build_info.h"

namespace kelda_tool {

std::string ToolVersionText() {
  std::string text = std::string("kelda ") + KELDA_PACKAGE_VERSION + " (plug-in " +
                     CS_PluginName() + " " + std::to_string(CS_VersionMjr()) + "." +
                     std::to_string(CS_VersionMnr());
  const std::string commit = KELDA_GIT_COMMIT;
  // Without a commit the text closes right after the plug-in's numbers.
  if (!commit.empty()) text += ", commit " + commit;
  return text + ")";
}

const char* PackageVersion() { return KELDA_PACKAGE_VERSION; }

const char* BuildCommit() { return KELDA_GIT_COMMIT; }

}  // namespace kelda_tool
