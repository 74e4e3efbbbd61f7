#include "ui/commands/NavigationCommands.h"

namespace qm {

bool RunNavigationCommand(TDoc& /*doc*/, std::int32_t /*command*/) { return false; }

void InstallNavigationCommands() {}

}  // namespace qm
