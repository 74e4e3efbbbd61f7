// Routines that the command handlers share: leaving header and footer
// editing, the refresh of the documents after a command, deleting the
// selection, the mouse modes (Format Brush, Highlight, Font color and the
// others) and the upkeep of the Format Brush. They act on the command target.
#pragma once

#include <cstdint>

namespace qm {

enum TMouseMode : std::uint8_t {
  kMouseModeNone = 0,
  kMouseModeEasyHand = 1,
  kMouseModeFormatBrush = 2,
  kMouseModeMagnifier = 3,
  kMouseModeHighlight = 4,
  kMouseModeFontColor = 5,
  kMouseModePickFormat = 6,
};
// Command 700 + mode switches each mode.
inline constexpr std::int32_t kMouseModeCommandBase = 700;

// The program's mouse mode.
TMouseMode MouseMode();

// The formats copied by the copy-format commands, which the Format Brush
// carries too: true when the record holds a defined attribute.
bool CopiedCharFormatExists();
bool CopiedParFormatExists();

// The Format Brush mode is on and the command is one that shows and changes
// the brush's formatting instead of the document's.
bool IsFormatBrushCommand(std::int32_t command);

class TDoc;

// What every command that edits the target does first: the time since the
// last key counts as writing time, and typing into several selections at
// once ends (unless the command keeps it going, as Undo and Redo do).
void BeginTargetCommand(TDoc& target, bool endMultiSelectionTyping = true);

// When the target is editing a header or footer, runs 7200 to leave it.
void CloseHeaderFooterIfOpen();

// Word's underline kind of an underline command (27, heavy wave, for any
// number that is not one).
int UnderlineKindOfCommand(std::int32_t command);

// Brings every open document, from the last, up to date with what the
// command changed (closing a project's documents, lists the panels keep,
// repainting, laying out the window again).
void RefreshDocsAfterCommand(std::int32_t command);

// Deletes the target's selection (with `flag` the delete mode gets 0x8000).
// A selection that holds a note's last paragraph mark is refused with a
// message; deleting the whole Daderu Vavi empties it. Returns true when the
// single range deleted was whole paragraphs between two different tables.
bool DeleteSelection(bool flag);

// Switches the mouse mode: choosing the current mode again turns it off;
// Highlight and Font color with text selected colour it at once; in the
// Format Brush mode they take their colour out of the brush instead.
void SetMouseMode(TMouseMode mode);
// After a selection is made: the brush, highlight or font colour of the
// current mode is applied to it.
void ApplyMouseModeToSelection();
void RepaintToolbars();
// Drops the brush's style name when the brush also carries formats.
void RefreshFormatBrushStyle();

// The mouse mode off and the copied formats empty (start-up; tests).
void ResetCommandRoutineState();

}  // namespace qm
