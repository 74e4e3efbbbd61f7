#include "ui/commands/ObjectCommands.h"

#include "ui/commands/CommandManager.h"
#include "ui/commands/TableObjectCommands.h"

namespace qm {

void ExecuteObjectCommand(std::int32_t) {}

void InstallObjectCommands() {
  GetCommandManager().SetHandler(TCommandRange::kObjects, ExecuteObjectCommand);
  GetCommandManager().SetValuedHandler(TCommandRange::kValuedTables, ExecuteValuedTableCommand);
}

}  // namespace qm
