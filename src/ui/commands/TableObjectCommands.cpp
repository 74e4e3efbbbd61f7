#include "ui/commands/TableObjectCommands.h"

namespace qm {

bool ExecuteTableCommand(TDoc&, std::int32_t, std::int32_t&) { return false; }

void ExecuteValuedTableCommand(std::int32_t, const TCommandValue&) {}

}  // namespace qm
