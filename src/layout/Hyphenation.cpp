/*
 * Keeps one manager pointer in the program state without owning it, and tells a language by its
 * low ten bits, so that 0x0C0C (Canadian French) gives 0x0C.
 */
#include "layout/Hyphenation.h"

#include <utility>

#include "core/ProgramState.h"
#include "platform/base/Locale.h"

namespace qm {
namespace {

struct TInstalledHyphManager {
  THyphManager* manager = nullptr;
};

THyphManager*& Installed() { return ProgramState().Part<TInstalledHyphManager>().manager; }

}  // namespace

THyphManager* GetHyphManager() { return Installed(); }

THyphManager* SetHyphManager(THyphManager* manager) { return std::exchange(Installed(), manager); }

bool IsFrenchOrItalian(std::int32_t language) {
  const std::int32_t primary = language & 0x3FF;
  return primary == platform::kPrimaryFrench || primary == platform::kPrimaryItalian;
}

}  // namespace qm
