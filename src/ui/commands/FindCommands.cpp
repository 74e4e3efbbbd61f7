#include "ui/commands/FindCommands.h"

#include <utility>

#include "core/ProgramState.h"

namespace qm {

namespace {

TFindTools& MutableFindTools() { return ProgramState().Part<TFindTools>(); }

}  // namespace

const TFindTools& FindTools() { return MutableFindTools(); }
void SetFindTools(TFindTools tools) { MutableFindTools() = std::move(tools); }
bool FindWindowInstalled() { return FindTools().showDialog.Present(); }

bool RunFindCommand(std::int32_t command) {
  const TFindTools& tools = FindTools();
  if (!tools.showDialog.Present()) return false;
  switch (command) {
    case 3640:
    case 3641:
      tools.showDialog.Call(command - 3640);
      return true;
    case 3645:
      return tools.searchCommand.Call(kSearchFindNext);
    case 3646:
      return tools.searchCommand.Call(kSearchReplace);
    case 3647:
      return tools.searchCommand.Call(kSearchRepeat);
    case 3648:
      return tools.searchCommand.Call(kSearchReplaceAll);
    default:
      return false;
  }
}

}  // namespace qm
