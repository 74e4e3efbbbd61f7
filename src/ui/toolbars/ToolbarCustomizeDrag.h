// Editing the toolbars with the mouse while the Customize Toolbars dialog is
// open: icons dragged along the customised bar, from the dialog's list of
// available commands onto it, or off it; the drop mark; and, at the side,
// the drag of the bar's bottom edge that sets how many rows it holds.
//
// The drag runs inside the program: the press grabs the mouse, the bar under
// the pointer is found by its screen position, and the mark and the resize
// line are overlays that are repainted, never drawn onto the screen.
#pragma once

#include <QPoint>
#include <QRect>

#include <cstdint>
#include <limits>
#include <vector>

class QMouseEvent;
class QPainter;

namespace qm {

class TCommandBar;
class TCommandBarComboBox;
class TToolbarSettings;
struct TBarItem;

// What the customising mode offers the bars; the Customize Toolbars dialog
// implements it and installs it for as long as it is open.
class IToolbarCustomizing {
 public:
  virtual ~IToolbarCustomizing() = default;
  // The bar index being customised; -1 none.
  virtual int SelectedBar() const = 0;
  // The dialog's bar of available commands (built as a plain list); its
  // items can be dragged onto the customised bar but never lose anything.
  virtual const TCommandBar* AvailableCommands() const = 0;
  // Stores the rows of a bar at the left or right side; forgets them.
  virtual void SetBarWidth(int bar, std::int32_t rows) = 0;
  virtual void ResetBarWidth(int bar) = 0;
  // The active toolbar set changed: the dialog rebuilds the bars when the
  // program is next idle.
  virtual void ChangePending() = 0;
  // A click on a real toolbar asks for it to become the customised one, at
  // the next idle pass, which also runs the pending rebuild. The pass
  // answers whether work is left.
  virtual void SelectBarPending(int bar) = 0;
  virtual bool ApplyPendingChanges() = 0;
};

// Installs the mode (null ends it); it also answers the bars' question of
// which bar is customised. Returns the one it replaces.
IToolbarCustomizing* InstallToolbarCustomizing(IToolbarCustomizing* mode);
IToolbarCustomizing* ToolbarCustomizing();

// The bar is the one being customised (or its extension): the dialog is
// open, the bar customisable and its index the selected one.
bool BarIsCustomized(const TCommandBar& bar);
// A press on the bar's items starts a drag: the customised bar and the
// dialog's list of available commands.
bool BarItemsDraggable(const TCommandBar& bar);

// ---- Where a drop goes ----

inline constexpr std::int32_t kDropAtEnd = std::numeric_limits<std::int32_t>::max();
inline constexpr std::int32_t kDropOutside = -1;

struct TDropTarget {
  // The list index the dropped command goes before: kDropAtEnd appends,
  // kDropOutside is no place on the bar.
  std::int32_t index = kDropOutside;
  QPoint mark;  // the mark's top left in the bar
  bool operator==(const TDropTarget&) const = default;
};

// The drop place nearest to a point of the bar: the row under it, then the
// nearer edge of the nearest item of that row. A place after the last item
// of a bar whose extension holds the rest goes before the first hidden one.
TDropTarget DropTargetAt(const TCommandBar& bar, QPoint at);

// ---- The edits on the active set (changed is set by each) ----

// The bar's list in the set, made from the built-in contents when the user
// has none yet.
std::vector<std::int32_t>& EditableToolbarList(TToolbarSettings& settings, int bar);
// A command from the list of available commands dropped at the index; the
// bar's stored width grows when its items now need more.
void DropCommandOnBar(TToolbarSettings& settings, int bar, std::int32_t command,
                      std::int32_t index);
// The item at list index `from` moved before list index `to` (kDropAtEnd:
// to the end). False, changing nothing, when `from` does not hold the
// command (the bar was built from another list).
bool MoveBarItem(TToolbarSettings& settings, int bar, std::int32_t command, std::int32_t from,
                 std::int32_t to);
// The item at list index `at` taken off the bar. Separators repeat, so the
// item goes by its place, not by its number; false, changing nothing, when
// the place does not hold the command.
bool RemoveBarItem(TToolbarSettings& settings, int bar, std::int32_t command, std::int32_t at);

// ---- The drag ----

// Cursor numbers of the drag (the program's cursor table).
inline constexpr int kCursorNoDrop = 7;
inline constexpr int kCursorResizeRows = 3;
inline constexpr int kCursorDropHere = 11;
inline constexpr int kCursorDropRemoves = 40;

// Starts dragging the item of a draggable bar, pressed at a point of the
// screen: the source shows pressed and the mouse is grabbed until the
// release (or Esc) ends the drag. False when the bar's items cannot be
// dragged.
bool StartBarItemDrag(TCommandBar& bar, const TBarItem& item, QPoint pressedAt);
// A drag is under way; the cursor number it shows; the mark shown on a bar.
bool BarDragActive();
int BarDragCursor();
QRect BarDropMark(const TCommandBar& bar);

// ---- The hooks of the bar's mouse handling and painting ----

// Each returns true when customising took the event (the bar's own handling
// then stops).
bool CustomizeMousePress(TCommandBar& bar, QMouseEvent& event);
bool CustomizeMouseMove(TCommandBar& bar, QMouseEvent& event);
bool CustomizeMouseRelease(TCommandBar& bar, QMouseEvent& event);
bool CustomizeDoubleClick(TCommandBar& bar, QMouseEvent& event);
// A left press on a box of a draggable bar starts its drag.
bool CustomizeBoxPress(TCommandBar& bar, TCommandBarComboBox& box, QPoint pressedAt);
// The drop mark and, on the customised bar, its coloured borders.
void PaintCustomizeOverlay(TCommandBar& bar, QPainter& painter);

// ---- Rows at the side ----

// The rows a bar holds when its bottom edge stands `extent` pixels below its
// top: rounded to the nearest row, never fewer than one.
std::int32_t RowsForExtent(std::int32_t extent);
// The bar's rows are being dragged; the resize line's top in the screen.
bool BarResizing(const TCommandBar& bar);
std::int32_t BarResizeLine(const TCommandBar& bar);
// Ends a rows drag without storing it (focus lost, a menu opened).
void CancelBarResize(TCommandBar& bar);

}  // namespace qm
