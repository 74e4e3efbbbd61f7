// What a menu item shows besides its fixed caption: the check state of a
// command, the caption that names the current object or operation, whether
// the item is visible or the default one, and accelerator letters that do
// not collide within a menu level. Everything is read from the command
// target, the command manager and the command context; the window layer
// copies the results onto its menu items.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/FormatTypes.h"

namespace qm {

// Check states: off, on, and mixed (the selection holds both).
inline constexpr std::uint8_t kCheckOff = 0;
inline constexpr std::uint8_t kCheckOn = 1;
inline constexpr std::uint8_t kCheckMixed = 2;

// The formats a command's state reads: the Format Brush's while it is on and
// the command changes the brush, else the target's selection formats, else
// (no target, or objects selected) formats that read as mixed.
struct TCommandStateFormats {
  bool target = false;
  TFontFormat chars;
  TParFormat pars;
};
TCommandStateFormats CommandStateFormats(std::int32_t command);

// The check state of the commands whose state follows the target's
// formats, objects and undo history, the mouse mode and the tool settings;
// nothing for a number these rules do not know.
std::optional<std::uint8_t> RuleCheckState(std::int32_t command);

// The vertical alignment of the selected cells and the horizontal alignment
// of their paragraphs (the caret's cell without a selection): -1 when
// nothing applies, kUndefined (0x80000000) when they differ.
struct TCellAlignment {
  std::int32_t vertical = -1;
  std::int32_t horizontal = -1;
};
TCellAlignment CellAlignmentState();

// Where a menu sits: the main menu bar, a context menu, or the drop-down
// menu of a toolbar button.
enum class TMenuKind : std::uint8_t { kMain, kContext, kDropDown };

// One menu item as the rules see it. The caption is UTF-8 without the
// hot-key part (everything from the first tab is cut before the rules run).
struct TMenuItemState {
  std::int32_t command = 0;
  std::string caption;
  bool enabled = true;
  bool visible = true;
  bool checkable = false;  // the rules decide the check mark
  bool checked = false;
  bool isDefault = false;      // shown bold
  bool startsColumn = false;   // begins a new column of its menu
};

// Refreshes the item by the rule of its number: enabled state, check mark,
// visibility, default item and live caption.
void RefreshMenuItemState(TMenuItemState& item, TMenuKind kind);

// Items that always stay hidden: the places where generated items go.
bool IsMenuAnchor(std::int32_t command);
// The window-list items whose captions carry no hot-key text.
bool IsWindowListItem(std::int32_t command);

// The caption of a clipboard command (Delete, Copy, Cut, the paste kinds).
std::string ClipboardCommandCaption(std::int32_t command);
// The paste command that fits the clipboard's table data and the caret.
std::int32_t PasteCommandForContext();

// The caption of a value chosen in a toolbar box: kind 0 the font name,
// 1 the size (half-points in the value), 2 the font colour, 3 the
// highlight colour.
struct TCommandValue;
std::string FormatValueCaption(int kind, const TCommandValue& value);

// A menu level holds at most this many accelerator letters; the items past
// it keep the letters they have.
inline constexpr std::size_t kAcceleratorLevelSize = 128;

// The accelerator of a caption: the upper-cased character after a single
// "&" ("&&" is a literal ampersand); 0 when it has none.
char16_t AcceleratorOf(std::u16string_view caption);
// Gives the captions of one menu level distinct accelerators: a caption
// whose letter an earlier sibling took loses its "&" marks and takes the
// first letter or digit (before any tab) that is still free; one without a
// free character keeps no accelerator.
void AssignAcceleratorLetters(std::vector<std::u16string>& captions);

// ---- The toolbar command catalogue ----
inline constexpr int kCatalogueToolbars = 32;
// The commands of the toolbar at the catalogue position (0 to 31).
std::span<const std::int32_t> ToolbarCommands(int position);
// The position of a toolbar by the number the settings store it under;
// 255 when the number is not one of them.
int ToolbarPositionOfNumber(int storedNumber);
// The number the settings store the toolbar at the position under; 0 for
// a position out of range.
int StoredToolbarNumber(int position);
// A command offered for a toolbar: its caption and number.
struct TListedCommand {
  std::string caption;
  std::int32_t command = 0;
};
// Adds, for every catalogue position whose bit is set in the mask, each of
// its commands not yet listed, with its caption (empty for a number the
// caption table lacks).
void ListToolbarCommands(std::vector<TListedCommand>& list, std::uint32_t positions);

// Doubles every ampersand, so that a name shows as it is in a menu.
std::u16string MenuEscaped(std::u16string_view text);

}  // namespace qm
