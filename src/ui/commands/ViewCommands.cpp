// The view commands.
#include "ui/commands/ViewCommands.h"

#include "core/settings/ConfigMan.h"
#include "document/Document.h"
#include "document/SplitPanes.h"
#include "editing/SplitPaneViews.h"
#include "layout/ViewGeometry.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandNumbers.h"
#include "ui/commands/CommandRoutines.h"

namespace qm {

namespace {

std::uint32_t ViewFlags() { return static_cast<std::uint32_t>(GetConfigMan().Options().view.flags); }

// The split view's commands act on the command target; false for other numbers.
bool RunSplitCommand(std::int32_t command) {
  TDoc* target = CommandTargetDoc();
  switch (command) {
    case kCmdSplit:
      if (target) ToggleSplitMode(*target, ViewFlags());
      return true;
    case kCmdCloseSplit:
      if (target && SplitOf(*target).state.on) ToggleSplitMode(*target, ViewFlags());
      return true;
    case kCmdSwapPanes:
      if (target) SwapSplitPanes(*target);
      return true;
    case kCmdSwitchPane:
      if (target) ActivateOtherPane(*target, false);
      return true;
    default:
      return false;
  }
}

}  // namespace

void ExecuteViewCommand(std::int32_t command) {
  switch (command) {
    case kCmdSpecialSymbols:
      ViewOptions().specialSymbols = !ViewOptions().specialSymbols;
      RefreshDocsAfterCommand(command);
      break;
    default:
      if (!RunSplitCommand(command)) return;
      break;
  }
  CommandContext().UpdateUiNow();
}

void InstallViewCommands() {
  GetCommandManager().SetHandler(TCommandRange::kView, ExecuteViewCommand);
}

bool IsCheckedCommand(std::int32_t command) {
  return command == kCmdSpecialSymbols || command == kCmdSplit;
}

std::uint8_t GetCheckState(std::int32_t command) {
  switch (command) {
    case kCmdSpecialSymbols:
      return ViewOptions().specialSymbols ? 1 : 0;
    case kCmdSplit: {
      const TDoc* target = CommandTargetDoc();
      const TDocSplit* split = target ? FindSplit(*target) : nullptr;
      return split && split->state.on ? 1 : 0;
    }
    default:
      return 0;
  }
}

}  // namespace qm
