#include "ui/commands/MarkCommands.h"

namespace qm {

bool RunMarkCommand(TDoc& /*doc*/, std::int32_t /*command*/) { return false; }

void InstallMarkCommands() {}

}  // namespace qm
