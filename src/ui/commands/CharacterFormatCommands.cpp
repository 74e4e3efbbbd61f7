#include "ui/commands/CharacterFormatCommands.h"

#include "ui/commands/CommandManager.h"

namespace qm {

void ExecuteFontCommand(std::int32_t) {}

void ExecuteValuedFontCommand(std::int32_t, const TCommandValue&) {}

void InstallCharacterCommands() {
  GetCommandManager().SetHandler(TCommandRange::kCharacters, ExecuteFontCommand);
  GetCommandManager().SetValuedHandler(TCommandRange::kValuedCharacters, ExecuteValuedFontCommand);
}

}  // namespace qm
