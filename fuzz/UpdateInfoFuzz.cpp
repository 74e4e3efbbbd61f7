// Fuzz target: the update information file downloaded from the site.
// Whatever it holds, reading ends without crashing, only secure addresses
// come out of it, and the lists of remembered news only shrink.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/UpdateInfo.h"
#include "core/WebSite.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qm;
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> dismissed = {"a", "b"};
  std::vector<std::string> suppressed = {"c"};
  TUpdateReadContext context;
  context.ownVersion = 50000015;
  context.todayDays = 20000;
  context.dismissed = &dismissed;
  context.suppressed = &suppressed;
  const TUpdateInfo info = ReadUpdateInfo(file, context);
  if (!info.setupAddress.empty() && !IsSecureAddress(info.setupAddress)) std::abort();
  if (!info.betaAddress.empty() && !IsSecureAddress(info.betaAddress)) std::abort();
  for (const TNewsItem& item : info.news)
    if (!IsSecureAddress(item.address) || item.key.empty()) std::abort();
  if (info.news.size() > static_cast<std::size_t>(kMaxUpdateSections)) std::abort();
  if (dismissed.size() > 2 || suppressed.size() > 1) std::abort();
  if (info.newVersion == info.newVersionText.empty()) std::abort();
  return 0;
}
