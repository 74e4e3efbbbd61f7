#include "ui/commands/ParagraphFormatCommands.h"

#include "ui/commands/CommandManager.h"

namespace qm {

void ExecuteParagraphCommand(std::int32_t) {}

void ExecuteValuedParagraphCommand(std::int32_t, const TCommandValue&) {}

void InstallParagraphCommands() {
  GetCommandManager().SetHandler(TCommandRange::kParagraphs, ExecuteParagraphCommand);
  GetCommandManager().SetValuedHandler(TCommandRange::kValuedParagraphs,
                                       ExecuteValuedParagraphCommand);
}

}  // namespace qm
