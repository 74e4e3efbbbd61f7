// View commands: the split view's.
#include "ui/ViewCommands.h"

#include "core/ConfigMan.h"
#include "document/Document.h"
#include "editing/SplitPaneViews.h"
#include "ui/CommandContext.h"
#include "ui/CommandManager.h"

namespace qm {

namespace {

std::uint32_t ViewFlags() { return static_cast<std::uint32_t>(GetConfigMan().Options().view.flags); }

}  // namespace

// Without a target document the command does nothing. The split commands that change the view read
// the view flags at the moment they run, so changed options count from the next toggle.
void ExecuteViewCommand(std::int32_t command) {
  TDoc* target = CommandTargetDoc();
  if (!target) return;
  TDoc& document = *target;
  switch (command) {
    case kCmdSplit:
      ToggleSplitMode(document, ViewFlags());
      break;
    case kCmdCloseSplit:
      // The same toggle opens and closes the split, so without this test closing an unsplit view
      // would split it.
      if (SplitOf(document).state.on) ToggleSplitMode(document, ViewFlags());
      break;
    case kCmdSwapPanes:
      SwapSplitPanes(document);
      break;
    case kCmdSwitchPane:
      ActivateOtherPane(document, false);
      break;
    default:
      // An unknown number returns here and so skips the update request below.
      return;
  }
  CommandContext().RequestUiUpdate();
}

void InstallViewCommands() {
  GetCommandManager().SetHandler(TCommandRange::kView, ExecuteViewCommand);
}

bool IsViewCommandChecked(std::int32_t command) {
  const TDoc* target = CommandTargetDoc();
  return target && command == kCmdSplit && SplitOf(*target).state.on;
}

}  // namespace qm
