// The handler of the editing range (3000-5999) for typing breaks and
// special characters, deleting, the clipboard, undo and redo, selecting,
// and the paragraph and case operations. Every change goes through the
// target document's editing commands, so each is one undoable step.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace qm {

// Runs one command of the range on the command target: ends multi-place
// typing (but for undo and redo), runs the command, and asks for the
// deferred user-interface update. Numbers it does not know do nothing.
void ExecuteEditCommand(std::int32_t command);

// The Paste Special dialog: true on OK with the clipboard format to paste
// in. Paste Special cannot run without it.
using TPasteSpecialDialog = std::function<bool(std::string& format)>;
void SetPasteSpecialDialog(TPasteSpecialDialog dialog);

// Makes ExecuteEditCommand the command manager's handler of the range.
void InstallEditCommands();

}  // namespace qm
