#include "layout/Hyphenation.h"
#include "platform/base/Locale.h"

#include <utility>

namespace qm {
namespace {


THyphManager*& Installed() {
  static THyphManager* manager = nullptr;
  return manager;
}

}  // namespace

THyphManager* GetHyphManager() { return Installed(); }

THyphManager* SetHyphManager(THyphManager* manager) { return std::exchange(Installed(), manager); }

bool IsFrenchOrItalian(std::int32_t language) {
  const std::int32_t primary = language & 0x3FF;
  return primary == platform::kPrimaryFrench || primary == platform::kPrimaryItalian;
}

}  // namespace qm
