#include "group_plugin_host.h"

#include <cstdint>
#include <limits>

#include "kelda/kelda_2223.h"
#include "platform.h"

namespace kelda_tool {
namespace {

// Large enough for a typical response, and above the plug-in's minimum of 256.
constexpr std::size_t kInitialBufferSize = std::size_t{16} * 1024;
constexpr std::size_t kLargestBuffer = std::numeric_limits<uint32_t>::max();

}  // namespace

bool PreparePlugin(const std::string& directory) {
  const std::string path = PluginPath(directory);
  if (path.empty() && !directory.empty()) return false;
  return CS_Prepare(WithTrailingSeparator(path).c_str());
}

// The result of CS_Process is the size a complete response needs: its length
// plus 1 when it fit with its NUL, otherwise the full length alone. So a
// result at or above the buffer size means the text was cut short.
std::size_t GroupRequest(const char* request, std::vector<char>& buffer) {
  if (buffer.size() < kInitialBufferSize) buffer.resize(kInitialBufferSize);
  for (;;) {
    auto size =
        static_cast<uint32_t>(buffer.size() < kLargestBuffer ? buffer.size() : kLargestBuffer);
    uint32_t needed = CS_Process(0, request, buffer.data(), size);
    if (needed == 0) {
      buffer[0] = '\0';
      return 0;
    }
    if (needed < size) return needed - 1;
    if (size == kLargestBuffer) return size - 1;
    buffer.resize(static_cast<std::size_t>(needed) + 1);
  }
}

std::string SchemaText() {
  std::vector<char> buffer(kInitialBufferSize);
  for (;;) {
    auto size = static_cast<uint32_t>(buffer.size());
    uint32_t needed = CS_GetSchema(buffer.data(), size);
    if (needed < size) return std::string(buffer.data(), needed == 0 ? 0 : needed - 1);
    buffer.resize(static_cast<std::size_t>(needed) + 1);
  }
}

}  // namespace kelda_tool
