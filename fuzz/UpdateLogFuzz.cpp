// Fuzz target: "Update.log", left in a shared folder by an installation.
// Whatever it holds, reading ends without crashing, and no path that would
// leave the shared folder passes the check that guards the copying.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/UpdateInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qm;
  const std::string_view logBytes(reinterpret_cast<const char*>(data), size);
  for (const TUpdateLogGroup& group : ReadUpdateLog(logBytes)) {
    for (const std::string& path : group.paths) {
      if (!IsSafeLogPath(path)) continue;
      if (path.front() == '/' || path == ".." || path.starts_with("../") ||
          path.find("/../") != std::string::npos || path.ends_with("/.."))
        std::abort();
    }
  }
  return 0;
}
