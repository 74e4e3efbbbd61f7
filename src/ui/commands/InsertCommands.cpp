#include "ui/commands/InsertCommands.h"

namespace qm {

bool RunInsertCommand(TDoc& /*doc*/, std::int32_t /*command*/) { return false; }

void InstallInsertCommands() {}

}  // namespace qm
