#include "layout/Hyphenation.h"

#include <utility>

namespace qm {
namespace {

constexpr std::int32_t kPrimaryFrench = 0x0C;
constexpr std::int32_t kPrimaryItalian = 0x10;

THyphManager*& Installed() {
  static THyphManager* manager = nullptr;
  return manager;
}

}  // namespace

THyphManager* GetHyphManager() { return Installed(); }

THyphManager* SetHyphManager(THyphManager* manager) { return std::exchange(Installed(), manager); }

bool IsFrenchOrItalian(std::int32_t language) {
  const std::int32_t primary = language & 0x3FF;
  return primary == kPrimaryFrench || primary == kPrimaryItalian;
}

}  // namespace qm
