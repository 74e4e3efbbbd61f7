// The view commands.
#include "ui/ViewCommands.h"

#include "layout/ViewGeometry.h"
#include "ui/CommandContext.h"
#include "ui/CommandManager.h"
#include "ui/CommandNumbers.h"
#include "ui/CommandRoutines.h"

namespace qm {

void ExecuteViewCommand(std::int32_t command) {
  switch (command) {
    case kCmdSpecialSymbols:
      ViewOptions().specialSymbols = !ViewOptions().specialSymbols;
      RefreshDocsAfterCommand(command);
      break;
    default:
      return;
  }
  CommandContext().UpdateUiNow();
}

void InstallViewCommands() {
  GetCommandManager().SetHandler(TCommandRange::kView, ExecuteViewCommand);
}

bool IsCheckedCommand(std::int32_t command) { return command == kCmdSpecialSymbols; }

std::uint8_t GetCheckState(std::int32_t command) {
  switch (command) {
    case kCmdSpecialSymbols:
      return ViewOptions().specialSymbols ? 1 : 0;
    default:
      return 0;
  }
}

}  // namespace qm
