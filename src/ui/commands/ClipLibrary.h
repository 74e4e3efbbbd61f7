// The Clip Library commands (insert, delete, edit, rename and copy a clip)
// and the check of a new clip name. The Clip Library panel installs the
// seam through which these commands see the clip selected in it and the
// clips of its current folder; without the panel the commands are disabled.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/OptionalService.h"

namespace qm {

class TDoc;

struct TClipLibraryPanel {
  // The full file name of the clip selected in the panel; empty: none.
  TOptionalService<std::u16string()> selectedClip;
  // The full file names of the current folder's clips, in the panel's order.
  TOptionalService<std::vector<std::u16string>()> folderClips;
  // Selects the clip of that full file name; empty selects none.
  TOptionalService<void(const std::u16string&)> selectClip;
  // The panel reads its folder again at the next idle time.
  TOptionalService<void()> markForRefresh;
  // Ctrl is held: an inserted clip keeps its own formatting.
  TOptionalService<bool()> ctrlHeld;
  // Focuses the document window after a clip went into it.
  TOptionalService<void(TDoc&)> focusDocument;
};
const TClipLibraryPanel& ClipLibraryPanel();
void SetClipLibraryPanel(TClipLibraryPanel panel);
bool ClipLibraryPanelInstalled();

// The Clip Library Options dialog, run by 5215; the command is not offered
// until it is installed.
void SetClipLibraryOptionsDialog(std::function<void()> dialog);
bool ClipLibraryOptionsDialogInstalled();

// The longest clip name accepted.
inline constexpr std::size_t kMaxClipNameLength = 128;
// Whether `name` may become the selected clip's new name; tells the user why not.
bool CheckNewClipName(const std::u16string& name);

// The folder inside the Clip Library that holds the clip's symbols.
inline constexpr std::u16string_view kClipSymbolsFolder = u"Symbols";
inline constexpr std::u16string_view kClipImagesFolder = u"Images";

// Inserts a clip file at the document's selection as 5200 does (with
// `keepClipFormat` in its own formatting).
void InsertClipFile(TDoc& doc, const std::u16string& clip, bool keepClipFormat);

// Commands 5200-5215 and 5250 on the target (none for those that need none); false
// for another number.
bool RunClipCommand(TDoc* target, std::int32_t command);

}  // namespace qm
