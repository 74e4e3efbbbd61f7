// The find commands of the Edit menu and the browse-by-find step, run by the
// Find/Replace window that installs them; until it does, the commands stay
// disabled with the window named as missing.
#pragma once

#include <cstdint>
#include <optional>

#include "core/OptionalService.h"
#include "ui/commands/CommandContext.h"

namespace qm {

class TDoc;

enum TSearchCommandKind : std::uint8_t {
  kSearchFindNext = 0,
  kSearchReplace = 1,
  kSearchRepeat = 2,
  kSearchReplaceAll = 3,
};

struct TFindTools {
  // Shows the search on page 0 (Find) or 1 (Replace).
  TOptionalService<void(int page)> showDialog;
  // Find Next, Replace, the last action again, Replace All.
  TOptionalService<void(TSearchCommandKind kind)> searchCommand;
  // One step of browsing by the search, forward or back.
  TOptionalService<void(TDoc& document, bool next)> browse;
  // Opens the find panel in place of the window when the "Default search
  // tool" option asks for it; true when the panel took the search. Absent
  // until the panel installs it: the window opens.
  TOptionalService<bool(int page)> showInPanel;
  // Edits the search's (9001, 9301) or the replacement's (9002, 9302)
  // paragraph format or style.
  TOptionalService<void(TDoc& document, std::int32_t command)> editFormat;
  // The find panel's menu commands (3669-3682); false for others. Absent
  // until the panel installs it.
  TOptionalService<bool(std::int32_t command)> panelCommand;
};
const TFindTools& FindTools();
void SetFindTools(TFindTools tools);
bool FindWindowInstalled();

// Runs 3640, 3641 and 3645..3648 through the installed window and the find
// panel's menu commands through the panel; false for other commands or
// without them.
bool RunFindCommand(std::int32_t command);

// What the find commands' enabling and menu rules ask of the program's
// search: its histories, options, current search, saved searches and
// batches.
TFindState ProgramFindState();
// The check state of 3670-3672 (the search's options, Whole words off while
// wildcards are on) and 3675 (the panel stands in for the window); none for
// other numbers.
std::optional<std::uint8_t> FindCheckState(std::int32_t command);
// The Edit option that makes Ctrl+F and Ctrl+H open the find panel.
bool FindPanelInsteadOfDialog();
void SetFindPanelInsteadOfDialog(bool on);

}  // namespace qm
