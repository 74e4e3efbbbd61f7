/*
 * Routes the find commands to tools that the find window and panel install at run time, and
 * reports the state of the program's search for menus. The tools sit in one program-wide object,
 * so what SetFindTools stores is what RunFindCommand calls next. The search state is read afresh
 * from the program's find and replace data on each request, with nothing cached here.
 */
#include "ui/commands/FindCommands.h"

#include <utility>

#include "core/ProgramState.h"
#include "core/settings/ConfigMan.h"
#include "language/SearchCommands.h"
#include "ui/commands/SavedSearches.h"

namespace qm {

namespace {

TFindTools& MutableFindTools() { return ProgramState().Part<TFindTools>(); }

// Edit option: the find panel stands in for the Find/Replace window.
constexpr std::uint32_t kEditFindPanelInsteadOfDialog = 1u << 21;

}  // namespace

const TFindTools& FindTools() { return MutableFindTools(); }
// Replaces the whole set: a tool missing from the argument is gone afterwards, so a caller adding
// one has to pass the others along.
void SetFindTools(TFindTools tools) { MutableFindTools() = std::move(tools); }
bool FindWindowInstalled() { return FindTools().showDialog.Present(); }

bool RunFindCommand(std::int32_t command) {
  const TFindTools& tools = FindTools();
  // The panel comes first and needs no window; a number it declines matches no case below and ends
  // as false.
  if (command >= 3669 && command <= 3682 && tools.panelCommand.Present() &&
      tools.panelCommand.Call(command)) {
    return true;
  }
  if (!tools.showDialog.Present()) return false;
  switch (command) {
    case 3640:
    case 3641:
      // 3640 gives page 0 and 3641 page 1.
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

TFindState ProgramFindState() {
  const TFindReplace& search = ProgramFindReplace();
  TFindState state;
  state.recentSearchesOrReplacements = !search.findHistory.empty() || !search.replaceHistory.empty();
  state.wildcards = search.options.wildcards;
  // A search may consist of formatting alone, which counts only while findFormatChecked is set and
  // the format is not empty.
  state.currentSearch = !search.findWhat.empty() ||
                        (search.findFormatChecked && !IsFindFormatEmpty(search.findFormat));
  state.savedSearches = !SavedSearches().empty();
  return state;
}

std::optional<std::uint8_t> FindCheckState(std::int32_t command) {
  const TSearchOptions& options = ProgramFindReplace().options;
  switch (command) {
    case 3670:
      return options.wholeWords && !options.wildcards ? 1 : 0;
    case 3671:
      return options.exact ? 1 : 0;
    case 3672:
      return options.wildcards ? 1 : 0;
    case 3675:
      return FindPanelInsteadOfDialog() ? 1 : 0;
    default:
      return std::nullopt;
  }
}

bool FindPanelInsteadOfDialog() {
  return (static_cast<std::uint32_t>(GetConfigMan().Options().editing.flags) &
          kEditFindPanelInsteadOfDialog) != 0;
}

void SetFindPanelInsteadOfDialog(bool on) {
  auto flags = static_cast<std::uint32_t>(GetConfigMan().Options().editing.flags);
  // Only bit 21 changes: flags 5 become 0x200005 when on and 5 again when off.
  flags = on ? flags | kEditFindPanelInsteadOfDialog : flags & ~kEditFindPanelInsteadOfDialog;
  GetConfigMan().Options().editing.flags = static_cast<std::int32_t>(flags);
}

}  // namespace qm
