// The find commands of the Edit menu and the browse-by-find step, run by the
// Find/Replace window that installs them; until it does, the commands stay
// disabled with the window named as missing.
#pragma once

#include <cstdint>

#include "core/OptionalService.h"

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
};
const TFindTools& FindTools();
void SetFindTools(TFindTools tools);
bool FindWindowInstalled();

// Runs 3640, 3641 and 3645..3648 through the installed window; false for
// other commands or without one.
bool RunFindCommand(std::int32_t command);

}  // namespace qm
