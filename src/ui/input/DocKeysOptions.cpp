// Kept apart from the key handlers: the settings and the view geometry
// each name their own view options.
#include "ui/input/DocKeysOptions.h"

#include <cstdint>

#include "core/settings/ConfigMan.h"

namespace qm {

namespace {

constexpr std::uint32_t kEditTabChangesListLevels = 1u << 10;
constexpr std::uint32_t kEditEnterSelectsInstances = 1u << 18;

std::uint32_t EditFlags() {
  return static_cast<std::uint32_t>(GetConfigMan().Options().editing.flags);
}

}  // namespace

bool TabChangesListLevels() { return (EditFlags() & kEditTabChangesListLevels) != 0; }
bool EnterSelectsInstances() { return (EditFlags() & kEditEnterSelectsInstances) != 0; }

}  // namespace qm
