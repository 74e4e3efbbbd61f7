// The mouse in a document window: presses place the caret or start a
// selection by characters, words, sentences, lines or paragraphs, an Alt
// block or a text drag; moves extend them, autoscroll past the window's
// edges, drag the text inside the window (with a drop caret) or out of it,
// and choose the pointer; releases follow links and drop the dragged text;
// double and triple clicks select words and paragraphs. Esc or a lost
// capture cancels whatever is under way and leaves nothing drawn.
#pragma once

#include <QPoint>
#include <QRect>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <string>

#include "core/FormatTypes.h"
#include "core/OptionalService.h"
#include "layout/DocHitTest.h"
#include "layout/MouseSelection.h"
#include "layout/ViewGeometry.h"
#include "ui/commands/CommandManager.h"
#include "ui/input/DocHints.h"
#include "ui/input/ShapeMouse.h"
#include "ui/input/TableDrag.h"

class QEvent;
class QWidget;

namespace qm {

class TDoc;

// What lies under the mouse that painting marks: the table (its handles),
// the insert marker and the heading (its collapse marker).
struct TMouseHover {
  TBox* table = nullptr;
  TTableMarker marker{};
  std::int32_t heading = kNone;
};

// The mouse options of the program; the settings install the user's values.
struct TMouseOptions {
  bool dragAndDrop = true;            // "&Drag && Drop"
  bool selectWholeWords = false;      // "Select &whole words automatically"
  bool ctrlClickFollowsLinks = true;  // "Us&e Ctrl+Click to follow hyperlink"
  bool clickableListNumbers = true;   // "Clickable automatic bullets/&numbers"
  bool collapsibleHeadings = true;    // "Colla&psible headings:" not "Disabled"
};
TMouseOptions& MouseOptions();

// Tracking flags of a window's mouse operation.
enum TMouseTrack : std::uint32_t {
  kTrackPressedInSelection = 0x1,
  kTrackDragCopies = 0x2,
  kTrackExternalDrag = 0x4,
  kTrackOutsideDragRunning = 0x8,
  kTrackDragFeedbackBegun = 0x10,
  kTrackSelecting = 0x20,
  kTrackBlockSelecting = 0x40,
  kTrackCollapseOnRelease = 0x80,
  kTrackDropCaretShown = 0x100,
  kTrackHandDragging = 0x200,
  kTrackLinkClickPending = 0x400,
  kTrackWheelScrolling = 0x800,  // the middle button is held: the view scrolls
  kTrackShapeDragging = 0x1000,  // a floating shape is moved or resized, or its wrap outline edited
  kTrackTableDragging = 0x2000,  // a table border or handle follows the pointer
};

// The valued command a Ctrl+click on a word runs with the word's text.
inline constexpr std::int32_t kCmdCtrlClickWord = 202500;
// The valued command of a zoom step at a point (the Magnifying Glass).
inline constexpr std::int32_t kCmdZoomStepAt = 206200;

// The sound events of the mouse.
enum TMouseSound : std::int32_t {
  kSoundDragBegins = 10000,
  kSoundTextDropped = 10020,
  kSoundHandGrabs = 10040,
  kSoundHandReleases = 10060,
  kSoundMagnifier = 10100,
  kSoundCtrlClickWord = 10140,
  kSoundClick = 13000,
  kSoundDoubleClick = 13100,
};
// Autoscroll: the inner margin of the view (96 DPI), the delay of a text
// drag after the last move, and the tick (the system's shortest timer).
inline constexpr std::int32_t kAutoScrollMargin = 16;
inline constexpr std::int64_t kAutoScrollTextDelayMs = 200;
inline constexpr int kAutoScrollTickMs = 16;

// What the mouse needs of its window. Every member may be empty; the
// comment says what happens then.
// The undo step a drop into a document window of this program made: the
// drag's source links the deletion of the moved text to it, so that the
// move undoes as one step in both documents. The drop sets it; the source
// reads and clears it when its drag ends.
struct TDropInsertion {
  TDoc* document = nullptr;
  std::uint32_t operationId = 0;
};
TDropInsertion& LastDropInsertion();

// What the mouse needs of the window around it. The caller writes the
// fallback of an empty hook where it calls it; the drag out is always
// there, the mouse fills it when the window leaves it empty.
struct TDocMouseHost {
  // Clears the column that Up and Down keep. Empty: nothing.
  TOptionalService<void()> clearGoalColumn;
  // Shows the status text of a text drag (empty text: none). Empty: not shown.
  TOptionalService<void(const std::string&)> dragStatus;
  // Drags the selection out of the window; true when the target took it
  // with the move effect. Empty: the desktop's drag and drop carries the
  // selection's text and the program's own marker.
  std::function<bool(TDoc&)> dragOut;
  // Runs a valued command. Empty: the command manager.
  TOptionalService<void(std::int32_t command, const TCommandValue& value)> runValueCommand;
  // The Format Picker adds the format it picked to the Format Palette.
  // Empty: nothing is kept.
  TOptionalService<void(const TFontFormat&)> addPaletteFormat;
};

class TDocMouse {
 public:
  TDocMouse(TDoc& document, QWidget& window, TDocMouseHost host);

  // Takes the window's mouse events and its hint request; false for the
  // events it leaves to the window.
  bool HandleEvent(QEvent* event);
  // Window client coordinates, with the keys held.
  void Press(QPoint point, Qt::KeyboardModifiers modifiers);
  void Move(QPoint point, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
  void Release(QPoint point, Qt::KeyboardModifiers modifiers);
  void DoubleClick(QPoint point, Qt::KeyboardModifiers modifiers);
  // The right button: the caret or the selection goes to what was pressed,
  // then the context menu of it (or the spelling menu of a flagged word).
  // Under the Magnifying Glass it zooms out; it ends the Format Picker.
  void RightPress(QPoint point);
  void RightDoubleClick(QPoint point);
  // The menu key: the same menu for the caret, kept clear of its line.
  void KeyboardMenu();
  // Ctrl went down or up while text is dragged inside the window: the drop
  // copies or moves it. True when a text drag took the key.
  bool CtrlDuringDrag(bool down);
  // A drag of another program (or of this window, come back into it) is
  // over the window: the moves that follow drag the drop caret as a text
  // drag does; `copies` says whether a drop would copy.
  void TrackExternalDrag(bool copies);
  // Ends the operation under way: feedback erased, flags cleared, timer stopped.
  void Cancel();
  // One tick of the autoscroll timer.
  void AutoScrollTick();
  // A drag that another control of the window runs (a ruler's) scrolls the
  // view as the mouse's own drags do while `point` (text-area pixels) is
  // near or past the area's edge; after each scroll `follow` lets that drag
  // catch up with the moved view. An empty `follow` stops it.
  void AutoScrollOtherDrag(QPoint point, std::function<void()> follow);
  // One step of the middle button's autoscroll: each axis whose offset from
  // the origin passes 16 pixels scrolls by a twentieth of it.
  void WheelScrollTick();
  // The hint for a resting mouse.
  TDocHint Hint(QPoint point);

  bool Busy(bool countSelecting) const;
  bool Selecting() const { return (tracking_ & kTrackSelecting) != 0; }
  std::uint32_t Tracking() const { return tracking_; }
  int Pointer() const { return pointer_; }
  const std::string& DragStatus() const { return dragStatus_; }
  bool AutoScrollArmed() const { return autoScroll_.isActive(); }
  const TMouseHover& Hover() const { return hover_; }
  const TShapeMouse& Shapes() const { return shapes_; }
  // Milliseconds of a steady clock; tests put a fake one in.
  std::function<std::int64_t()> clock;

 private:
  THitContext Context() const;
  TDocHitInfo HitAt(QPoint point, TStorySet stories = kNoStories);
  bool MovedFar(QPoint from, QPoint to) const;
  void PressText(const TDocHitInfo& hit, Qt::KeyboardModifiers modifiers, bool triple);
  void PressTableZone(const TDocHitInfo& hit, bool triple);
  void StartSelecting(std::uint8_t unit);
  void MoveTracking(const TDocHitInfo& hit, QPoint point, Qt::KeyboardModifiers modifiers);
  void DragText(const TDocHitInfo& hit, QPoint point);
  void DropText();
  void ArmAutoScroll(QPoint point, Qt::KeyboardModifiers modifiers);
  void EraseDropCaret();
  void SetPointer(int pointer);
  void UpdateHover(const TDocHitInfo& hit);
  void SetStatus(const std::string& text);
  void WheelPress(QPoint point);
  // The Magnifying Glass: a zoom step in at the point, finer with Ctrl,
  // coarser with Shift.
  void Magnify(QPoint point, Qt::KeyboardModifiers modifiers, bool in = true);
  void ShowContextMenu(QPoint point, bool keyboard, QRect exclusion);
  // The caret's line across the window, in screen coordinates: what a
  // context menu keeps clear of.
  QRect CaretLineOnScreen();
  // The caret's x in window pixels.
  int CaretX() const;
  // The Format Picker: the character format under the point joins the
  // Format Palette and the tool ends.
  void PickFormat(QPoint point);
  void RunValueCommand(std::int32_t command, const TCommandValue& value);
  void ShowOriginMark(bool shown);

  TDoc& doc_;
  QWidget& window_;
  TDocMouseHost host_;
  std::uint32_t tracking_ = 0;
  TMouseSelection selection_;
  QPoint pressPoint_;
  bool pressPointValid_ = false;
  QPoint dragStart_;
  QPoint linkPressPoint_;
  std::int64_t doubleClickTime_ = 0;
  QPoint doubleClickPoint_;
  int pointer_ = 1;
  std::string dragStatus_;
  // The hand drag's origin and press point.
  TViewPoint handOrigin_;
  QPoint handPress_;
  // Autoscroll: the last pointer, its keys and the time of the last move.
  QTimer autoScroll_;
  QPoint scrollPointer_;
  Qt::KeyboardModifiers scrollModifiers_;
  std::int64_t lastMoveTime_ = 0;
  std::function<void()> otherDragFollow_;
  TMouseHover hover_;
  // The middle button's autoscroll: its origin, the pointer, the timer and
  // the mark drawn at the origin.
  QPoint wheelOrigin_;
  QPoint wheelPointer_;
  QTimer wheelScroll_;
  QWidget* originMark_ = nullptr;
  // A press in a header or footer entered it and is handled again once.
  bool pressRepeated_ = false;
  TShapeMouse shapes_;
  TTableDrag tableDrag_;
};

}  // namespace qm
