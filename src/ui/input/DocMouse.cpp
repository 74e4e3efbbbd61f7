// The document window's mouse handling.
#include "ui/input/DocMouse.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHelpEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyleHints>
#include <QToolTip>
#include <QWidget>

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

#include "core/Fonts.h"
#include "core/ProgramState.h"
#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "document/Document.h"
#include "document/FieldCodes.h"
#include "document/FieldPlaces.h"
#include "document/Fields.h"
#include "document/Operations.h"
#include "editing/Bookmarks.h"
#include "editing/Clipboard.h"
#include "editing/ClipboardManager.h"
#include "editing/CommandDispatcher.h"
#include "editing/CopyAndPaste.h"
#include "editing/HeaderFooterEditing.h"
#include "editing/Typing.h"
#include "layout/CaretAndScroll.h"
#include "layout/CaretMovement.h"
#include "layout/HeadingFolding.h"
#include "layout/LineGeometry.h"
#include "layout/LinePainting.h"
#include "layout/Pagination.h"
#include "layout/SelectionFormats.h"
#include "layout/SelectionQueries.h"
#include "layout/SelectionState.h"
#include "layout/SelectionServices.h"
#include "layout/StoryRanges.h"
#include "layout/ViewGeometry.h"
#include "layout/WordsAndSentences.h"
#include "platform/gui/QtClipboard.h"
#include "resources/UiTexts.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandNumbers.h"
#include "ui/commands/CommandRoutines.h"
#include "ui/commands/InsertCommands.h"
#include "ui/input/ContextMenus.h"
#include "ui/input/DocPointers.h"
#include "ui/input/ListSelection.h"
#include "ui/input/TableMouse.h"

namespace qm {

namespace {

constexpr std::int32_t kCmdHideShowWhiteSpace = 8110;
constexpr std::int32_t kCmdPageSettings = 260;
// The undo step of text moved out by drag and drop.
constexpr std::uint8_t kOpDragMove = 21;
constexpr std::int32_t kCmdPictureFormat = 15000;
// Drop flags of a text dragged inside the window: the pasted text is
// selected; whole words keep their spacing, several fragments are joined.
constexpr std::uint32_t kDropInside = 258;
constexpr std::uint32_t kDropWholeWords = 64;
constexpr std::uint32_t kDropFragments = 128;

// The states that count as an operation under way. Busy tests them, and Move cancels when one is
// set although the left button is up, so a new drag state has to be added here or a release lost
// to another window would leave it running. Flags that merely qualify a state, such as
// kTrackDropCaretShown or kTrackLinkClickPending, stay out.
constexpr std::uint32_t kTrackingStates = kTrackPressedInSelection | kTrackSelecting |
                                          kTrackBlockSelecting | kTrackHandDragging |
                                          kTrackWheelScrolling | kTrackShapeDragging |
                                          kTrackTableDragging;
// The middle button's autoscroll: the offset that starts it and the share
// of the offset each step scrolls.
constexpr std::int32_t kWheelThreshold = 16;
// The division is in integers: at 96 dpi an offset of 60 pixels scrolls 3 pixels a tick, and the
// first movement comes at 20 pixels.
constexpr std::int32_t kWheelDivisor = 20;
// The Magnifying Glass's zoom steps in percent: plain, with Ctrl, with Shift.
constexpr std::int32_t kMagnifierStep = 25;
constexpr std::int32_t kMagnifierFineStep = 10;
constexpr std::int32_t kMagnifierCoarseStep = 100;

// The tools that act on the text a drag selected: a click makes no sound.
bool ToolAppliesAtRelease(std::uint8_t tool) {
  // Release applies these through ApplyMouseModeToSelection once the drag has made a selection.
  // ShowContextMenu also asks here: for any other active tool it runs kMouseModeCommandBase before
  // the menu.
  return tool == kMouseModeFormatBrush || tool == kMouseModeHighlight ||
         tool == kMouseModeFontColor;
}

bool CtrlOnly(Qt::KeyboardModifiers m) {
  // Keypad and other modifier bits are masked off before the comparison. Two of the three keys
  // together satisfy none of these four tests, so Ctrl+Shift on text ends up in the branches of a
  // plain click.
  return (m & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)) == Qt::ControlModifier;
}
bool ShiftOnly(Qt::KeyboardModifiers m) {
  return (m & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)) == Qt::ShiftModifier;
}
bool AltOnly(Qt::KeyboardModifiers m) {
  return (m & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)) == Qt::AltModifier;
}
bool Plain(Qt::KeyboardModifiers m) {
  return (m & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)) == 0;
}

// A press on an object that the table and shape handlers take.
bool OnTableOrShape(const TDocHitInfo& hit) {
  // By the time Press asks, its table and marker branches have already returned, so there it is
  // the wrap, anchor and shape cases that stop the press. A shape lying over selected text does
  // not count, which leaves that text draggable.
  return hit.WrapVertex >= 0 || hit.WrapSegment > 0 || hit.OnAnchorMark || hit.ShapeHandle ||
         (hit.Shape && !hit.InSelection) || hit.OnTableMoveHandle || hit.OnTableSizeHandle ||
         (hit.BorderKind != 0 && hit.Marker.kind == 0) || hit.Marker.kind != 0;
}

// Shift and Ctrl choose how a column border drag changes the widths.
TColumnResizeMode ColumnResizeMode(Qt::KeyboardModifiers modifiers) {
  // Ctrl is tested first, so Ctrl+Shift scales. Move asks again on each step of the drag and
  // Release once more, so the keys held at the release decide the final widths.
  if (modifiers & Qt::ControlModifier) return kResizeScale;
  if (modifiers & Qt::ShiftModifier) return kResizeShiftRow;
  return kResizeNextCell;
}

void CaretTo(TDoc& doc, const TDocPos& position, bool collapse) {
  // With `collapse` false the selection stays as it is. Callers rely on that after SelectRange,
  // and while a dragged text's drop caret wanders through the document.
  MoveCaretAndSelect(doc, position, collapse ? kMoveCollapse : kMoveOnly, 0);
}

bool Dimmed(TDoc& doc, const TDocHitInfo& hit) {
  // The paragraph test has to come first: a hit without a paragraph has no index to look up.
  return hit.HasParagraph() && IsParDimmed(doc, doc.Par(hit.Pos.paragraph));
}

// The outermost box of the header/footer story holding the box.
TBox* OutermostHeaderFooter(TBox* box) {
  // The walk does not stop at the first match: a box nested inside a header, such as a table cell,
  // has header/footer parents too, and the last one met below the page box wins. A box outside
  // these stories comes back unchanged, and null stays null.
  TBox* outer = box;
  for (TBox* b = box; b && b->Kind != kPageBox; b = b->Parent) {
    if (b->Story == kStoryHeadersFooters) outer = b;
  }
  return outer;
}

// The header (or else footer) of the page whose area holds the box.
TField* HeaderFooterOf(TPage& page, TBox* box) {
  // Whatever is not the page's header box is taken for the footer, so callers first check that the
  // box belongs to kStoryHeadersFooters.
  return OutermostHeaderFooter(box) == page.HeaderBox ? page.HeaderField : page.FooterField;
}

TPage* PageOf(TDoc& doc, const TDocHitInfo& hit) {
  auto& pages = Pages(doc);
  // The hint can be negative or lie past the end of the page list. The result is then null, which
  // callers have to test.
  const std::int32_t p = hit.Pos.pageHint;
  return p >= 0 && p < static_cast<std::int32_t>(pages.size()) ? pages[static_cast<std::size_t>(p)]
                                                               : nullptr;
}

TDocRange LineRangeOf(TDoc& doc, const TDocPos& position) {
  // Starts as an empty range at the position and stays so when no line is found there.
  TDocRange range{position, position};
  if (TLine* line = GetLine(doc, position.paragraph, position.lineHint)) GetLineRange(*line, range);
  return range;
}

// The desktop's drag and drop: the selection in the formats a copy puts on
// the clipboard (RTF, HTML, text, the program's own marker), so that other
// programs and our other windows get it with its formatting; true when the
// target moved it.
bool DragSelectionOut(TDoc& doc, QWidget& source) {
  // exec() runs its own event loop until the drag ends, and Qt disposes of the QDrag and its data
  // afterwards. Only a move result makes DragText delete the source text. With nothing to render
  // the answer is false and the document stays untouched.
  std::vector<std::pair<std::string, std::string>> formats;
  for (TClipFormat& format : RenderSelection(doc, ClipboardManager().Options.formatsOff)) {
    formats.emplace_back(std::move(format.format), std::move(format.bytes));
  }
  if (formats.empty()) return false;
  auto* drag = new QDrag(&source);
  drag->setMimeData(platform::NewMimeData(formats));
  return drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction) == Qt::MoveAction;
}

// The deletion that ends a move out of the window and the insertion its
// drop made undo and redo together.
void LinkToDrop(TDoc& source, const TDropInsertion& drop) {
  // No recorded document means that no drop of ours took the text, for instance when another
  // program did. The deletion is expected to be the current undo step, so this has to run right
  // after it.
  if (!drop.document || source.UndoIndex < 0) return;
  TOperation& deletion = *source.UndoList[static_cast<std::size_t>(source.UndoIndex)];
  // Example: the drop's insertion is step 4 and the deletion step 5. If step 4 carries the
  // recorded id, a flag on the deletion is enough; twin pointers are for steps that live in two
  // documents.
  if (drop.document == &source) {
    // Dropped into its own document: the insertion is the step before.
    if (source.UndoIndex >= 1 &&
        source.UndoList[static_cast<std::size_t>(source.UndoIndex - 1)]->Id == drop.operationId) {
      deletion.Flags |= kOpFlagLinked;
    }
    return;
  }
  TDoc& target = *drop.document;
  for (const auto& operation : target.UndoList) {
    if (operation->Id != drop.operationId) continue;
    // Both operations are tied to each other, so that undo and redo find the partner from either
    // document. The Twin pointers do not own anything: the operations belong to the UndoList of
    // their documents.
    deletion.Twin = operation.get();
    deletion.TwinDocAfterUndo = deletion.TwinDocAfterRedo = &target;
    operation->Twin = &deletion;
    operation->TwinDocAfterUndo = operation->TwinDocAfterRedo = &source;
    return;
  }
}

// A double click on a SYMBOL field selects it and shows its character in
// the Symbols & Characters window, where another can take its place. False
// when the character under the mouse belongs to no such field.
bool ShowSymbolOfField(TDoc& doc, const TDocHitInfo& hit) {
  // False lets DoubleClick go on to its note and word handling, so every early exit here comes
  // before the selection is touched.
  if (hit.CharPos.offset == kUndefined || !InsertDialogs().symbolOf.Present()) return false;
  TDocRange range;
  const TField* field = FindFieldAt(doc, hit.CharPos, &range, nullptr, kFieldTypeSymbol, kFieldField);
  if (!field) return false;
  std::u16string font;
  const std::int32_t code = ParseSymbolField(field->text, font);
  if (font.empty()) {
    // Without a font of its own the character is drawn in the text's.
    const TFontFormat format =
        CharFormatAtParOffset(doc, range.start.paragraph, range.start.offset + 1);
    if (const TRegFont* own = RegFontByRef(format[kCharFont])) font = own->name;
  }
  SelectRange(doc, range, 0);
  // A negative code is raised to 0 before the cast, since -1 as an unsigned number would become
  // 4294967295.
  InsertDialogs().symbolOf.Call(font, static_cast<std::uint32_t>(std::max(code, 0)));
  return true;
}

// The scroll step for a pointer that far past the margin: 0 gives 0, 1 gives 1 (0.56 rounded), 9
// gives 5 and 20 gives 11. A pointer exactly on the margin therefore does not scroll.
std::int32_t RoundedFiveNinths(std::int32_t distance) {
  return static_cast<std::int32_t>(std::nearbyint(distance * 5.0 / 9.0));
}

}  // namespace

// One slot for the whole program, because the window that receives a drop need not be the one
// whose text is dragged. DragText empties it before the drag and takes its content out afterwards.
TDropInsertion& LastDropInsertion() { return ProgramState().Part<TDropInsertion>(); }

TMouseOptions& MouseOptions() { return ProgramState().Part<TMouseOptions>(); }

TDocMouse::TDocMouse(TDoc& document, QWidget& window, TDocMouseHost host)
    : clock(TickCountMs),
      doc_(document),
      window_(window),
      host_(std::move(host)),
      shapes_(document) {
  // Shape drags report through SetStatus too, so that repeated texts are dropped and Cancel clears
  // theirs as well.
  shapes_.status = [this](const std::string& text) { SetStatus(text); };
  autoScroll_.setInterval(kAutoScrollTickMs);
  QObject::connect(&autoScroll_, &QTimer::timeout, &window_, [this] { AutoScrollTick(); });
  // A handler given by the host has priority. The default is bound to this object and its window.
  if (!host_.dragOut) host_.dragOut = [this](TDoc& doc) { return DragSelectionOut(doc, window_); };
  wheelScroll_.setInterval(kAutoScrollTickMs);
  QObject::connect(&wheelScroll_, &QTimer::timeout, &window_, [this] { WheelScrollTick(); });
}

// True means that the event is used up. Qt sends a double click in place of the second press, not
// after it, so DoubleClick has to set up by itself whatever Move and Release expect from a press.
bool TDocMouse::HandleEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      const QPoint at = mouse->position().toPoint();
      const Qt::KeyboardModifiers keys = mouse->modifiers();
      // Moves are taken out before the button tests, because for a move event Qt reports the held
      // buttons in buttons() while button() is empty.
      if (event->type() == QEvent::MouseMove) {
        Move(at, mouse->buttons(), keys);
        return true;
      }
      if (mouse->button() == Qt::MiddleButton) {
        if (event->type() == QEvent::MouseButtonPress) WheelPress(at);
        // WheelPress hid the caret, so the end of the autoscroll has to show it again. Without a
        // running autoscroll the release does nothing.
        if (event->type() == QEvent::MouseButtonRelease && (tracking_ & kTrackWheelScrolling)) {
          Cancel();
          if (WindowOf(doc_)) WindowOf(doc_)->UpdateCaret();
        }
        return true;
      }
      if (mouse->button() == Qt::RightButton) {
        if (event->type() == QEvent::MouseButtonPress) RightPress(at);
        if (event->type() == QEvent::MouseButtonDblClick) RightDoubleClick(at);
        // Letting go of the right button ends a drag under way but not a text selection, which
        // still belongs to the left button.
        if (event->type() == QEvent::MouseButtonRelease && Busy(false)) Cancel();
        return true;
      }
      if (mouse->button() != Qt::LeftButton) return false;
      if (event->type() == QEvent::MouseButtonPress) Press(at, keys);
      if (event->type() == QEvent::MouseButtonRelease) Release(at, keys);
      if (event->type() == QEvent::MouseButtonDblClick) DoubleClick(at, keys);
      return true;
    }
    case QEvent::ContextMenu:
      // The menu of a mouse click was already opened by RightPress, so the event that follows it
      // is used up here. Other reasons, such as the menu key, open it at the caret.
      if (static_cast<QContextMenuEvent*>(event)->reason() != QContextMenuEvent::Mouse) KeyboardMenu();
      return true;
    case QEvent::ToolTip: {
      auto* help = static_cast<QHelpEvent*>(event);
      const TDocHint hint = Hint(help->pos());
      if (hint.show) {
        QToolTip::showText(help->globalPos(), QString::fromStdU16String(hint.text), &window_);
      } else {
        QToolTip::hideText();
        event->ignore();
      }
      return true;
    }
    default:
      return false;
  }
}

// Collects what the hit test needs to know about the running operation, the options and the last
// hover. currentMarker points into hover_, so a context is meant for immediate use and not for
// keeping.
THitContext TDocMouse::Context() const {
  THitContext context;
  context.selecting = (tracking_ & kTrackSelecting) != 0;
  context.listSelection = ViewOf(doc_).Paint.listNumbersSelected;
  context.clickableListNumbers = MouseOptions().clickableListNumbers;
  context.collapsibleHeadings = MouseOptions().collapsibleHeadings;
  // The layout forgets the table when its box goes; the hover record may not.
  context.currentTable = LayoutOf(doc_).HandleTable;
  context.currentMarker = &hover_.marker;
  context.altHeld = (QApplication::keyboardModifiers() & Qt::AltModifier) != 0;
  return context;
}

TDocHitInfo TDocMouse::HitAt(QPoint point, TStorySet stories) {
  TDocHitInfo hit;
  HitTest(doc_, point.x(), point.y(), hit, stories, Context());
  return hit;
}

bool TDocMouse::MovedFar(QPoint from, QPoint to) const {
  // Either axis is enough: with a start distance of 10, a step of (10, 0) is far and (9, 9) is
  // not. TrackExternalDrag uses INT_MIN / 2 as its start, and not INT_MIN, so that this
  // subtraction stays within int for window coordinates.
  const int distance = QApplication::startDragDistance();
  return std::abs(to.x() - from.x()) >= distance || std::abs(to.y() - from.y()) >= distance;
}

bool TDocMouse::Busy(bool countSelecting) const {
  // With `countSelecting` false a plain text selection does not count as busy, which lets the
  // keyboard menu open during one. Hover and hints pass true and wait for that as well.
  std::uint32_t states = kTrackingStates;
  if (!countSelecting) states &= ~kTrackSelecting;
  return (tracking_ & states) != 0;
}

void TDocMouse::SetPointer(int pointer) {
  pointer_ = pointer;
  window_.setCursor(PointerCursor(pointer));
}

void TDocMouse::SetStatus(const std::string& text) {
  // Drags set their text on each mouse move, so a text equal to the last one is not sent to the
  // host again.
  if (dragStatus_ == text) return;
  dragStatus_ = text;
  host_.dragStatus.Call(text);
}

// Resets what the last drag left behind, so that the first extension does not go by an old
// position. It clears anchorCell too: callers that select by table cells have to set that field
// after this call, not before.
void TDocMouse::StartSelecting(std::uint8_t unit) {
  selection_.unit = unit;
  selection_.lastExtension.paragraph = kUndefined;
  selection_.anchorCell = kUndefined;
  tracking_ |= kTrackSelecting;
}

// ---- Press ----

void TDocMouse::Press(QPoint point, Qt::KeyboardModifiers modifiers) {
  // Popups, typing in several selections and an open composition are ended before the hit test, so
  // that the hit describes the document as they leave it.
  CommandContext().HideTypingPopups();
  EndMultiSelectionTyping(doc_);
  CancelImeComposition(doc_);
  window_.setFocus();
  pressPoint_ = point;
  pressPointValid_ = true;
  // A third click counts from the last double click. With an interval of 400 ms and a double click
  // at 1000, a press at 1400 is triple and one at 1401 is not. The time 0 stands for no double
  // click; Move sets it when the pointer leaves the spot.
  const std::int64_t sinceDouble = clock() - doubleClickTime_;
  const bool triple = doubleClickTime_ != 0 && sinceDouble >= 0 &&
                      sinceDouble <= QGuiApplication::styleHints()->mouseDoubleClickInterval();
  host_.clearGoalColumn.Call();
  const std::uint8_t tool = MouseMode();
  if (tool == kMouseModeEasyHand) {
    tracking_ |= kTrackHandDragging;
    // The origin and the press point are both kept, so Move computes each scroll position from the
    // start of the drag and rounding or clamping does not add up.
    handOrigin_ = ViewOf(doc_).ViewOrigin;
    handPress_ = point;
    SetPointer(kPointerHandClosed);
    CommandContext().PlaySoundEvent(kSoundHandGrabs);
    return;
  }
  if (tool == kMouseModeMagnifier) {
    Magnify(point, modifiers);
    return;
  }
  if (tool == kMouseModePickFormat) {
    PickFormat(point);
    return;
  }

  const TDocHitInfo hit = HitAt(point);
  // Shapes are asked before tables and text. A press they take need not start a drag, so the state
  // is set only if they report one; the press ends here in both cases.
  if (shapes_.Press(hit, point, modifiers)) {
    if (shapes_.Dragging()) tracking_ |= kTrackShapeDragging;
    dragStart_ = point;
    return;
  }
  // A border carrying an insert marker is no border drag: the marker branch below takes that
  // press.
  const bool tableDrag = hit.OnTableMoveHandle || hit.OnTableSizeHandle ||
                         (hit.BorderKind != 0 && hit.Marker.kind == 0);
  if (tableDrag) {
    // Table drags work in view coordinates: window point (100, 50) with the view scrolled to (0,
    // 1200) is (100, 1250). Move adds the origin in the same way, which keeps the drag right while
    // the view scrolls.
    const TBoxPoint view{point.x() + ViewOf(doc_).ViewOrigin.x, point.y() + ViewOf(doc_).ViewOrigin.y};
    if (StartTableDrag(doc_, hit, view, tableDrag_)) tracking_ |= kTrackTableDragging;
    return;
  }
  if (hit.Marker.kind != 0) {
    PressInsertMarker(doc_, hit);
    return;
  }
  // Table borders, handles and markers have handlers of their own.
  if (OnTableOrShape(hit)) return;
  // The zones take plain and Ctrl presses. With Shift or Alt the press falls through to PressText,
  // where these keys extend a selection or start a block.
  const bool inZone = hit.InCellZone || hit.InColumnZone || hit.InRowZone;
  if (inZone && Plain(modifiers)) {
    PressTableZone(hit, triple);
    return;
  }
  if (inZone && CtrlOnly(modifiers)) {
    std::uint8_t unit = kUnitCells;
    // ToggleTableZone reports through `unit` by what the drag goes on. False means that no drag
    // follows. The anchor cell is set after StartSelecting, which would clear it.
    if (ToggleTableZone(doc_, hit, triple, unit)) {
      StartSelecting(unit);
      selection_.anchorCell = hit.Cell->Kind == kCellBox
                                  ? static_cast<const TCellBox&>(*hit.Cell).CellRange.start.paragraph
                                  : kUndefined;
    }
    host_.clearGoalColumn.Call();
    return;
  }
  if (hit.HasParagraph()) {
    PressText(hit, modifiers, triple);
    host_.clearGoalColumn.Call();
    return;
  }
  TPage* page = PageOf(doc_, hit);
  // Reached when the hit has no paragraph, as with a header or footer that is not the edited one.
  if (page && hit.Box && hit.Box->Story == kStoryHeadersFooters && doc_.EditedHeaderFooter &&
      !pressRepeated_) {
    // Another page's header or footer becomes the edited one, then the
    // press is handled there; only once, so that a press that still finds
    // no line there ends.
    EnterHeaderFooter(doc_, HeaderFooterOf(*page, hit.Box), page->PageIndex);
    pressRepeated_ = true;
    Press(point, modifiers);
    pressRepeated_ = false;
  }
}

// ---- The right button ----

void TDocMouse::RightPress(QPoint point) { ShowContextMenu(point, false, {}); }

void TDocMouse::RightDoubleClick(QPoint point) {
  // Qt delivers the second of two quick right presses as a double click. Without this, each second
  // step of fast zooming out would be lost.
  if (MouseMode() == kMouseModeMagnifier) Magnify(point, QApplication::keyboardModifiers(), false);
}

void TDocMouse::KeyboardMenu() {
  if (Busy(false)) return;
  // A menu opened from the keyboard belongs to the selection, so a caret outside it is put just
  // inside the end of the last fragment: an end offset of 12 gives 11, and 0 stays 0. The move
  // leaves the selection as it is.
  if (HasSelection(doc_) && !PosInSelection(doc_, doc_.Caret)) {
    const TDocRange last = doc_.Selection.Range(doc_.Selection.Count() - 1);
    MoveCaretAndSelect(doc_, MakePos(last.end.paragraph, std::max(0, last.end.offset - 1)),
                       kMoveOnly, 0);
  }
  const QRect line = CaretLineOnScreen();
  const int top = window_.mapFromGlobal(line.topLeft()).y();
  // One pixel right of the caret and halfway down its line, so that the hit test meets the line's
  // text: a line at 200 that is 18 high gives y = 209.
  ShowContextMenu(QPoint(CaretX() + 1, top + line.height() / 2), true, line);
}

// In window coordinates, read from the stored caret point. CaretLineOnScreen brings that point up
// to date, so callers run it first.
int TDocMouse::CaretX() const { return ViewOf(doc_).CaretPoint.x - ViewOf(doc_).ViewOrigin.x; }

// The strip covers the full window width at the caret's height, so that a menu kept off it leaves
// the whole line visible. The height is at least 1, so the rectangle is not empty.
QRect TDocMouse::CaretLineOnScreen() {
  UpdateCaretPoint(doc_);
  const TDocView& view = ViewOf(doc_);
  const int top = view.CaretPoint.y - view.ViewOrigin.y;
  const int height = std::max(1, view.CaretMetrics.height);
  return {window_.mapToGlobal(QPoint(0, top)), QSize(window_.width(), height)};
}

void TDocMouse::ShowContextMenu(QPoint point, bool keyboard, QRect exclusion) {
  CommandContext().HideTypingPopups();
  EndMultiSelectionTyping(doc_);
  CancelImeComposition(doc_);
  const std::uint8_t tool = MouseMode();
  // With the mouse, the Magnifying Glass zooms out and the format picker is put away instead of a
  // menu. The menu key skips both cases, since it has no point that the tool could act on.
  if (!keyboard && tool == kMouseModeMagnifier) {
    Magnify(point, QApplication::keyboardModifiers(), false);
    return;
  }
  if (!keyboard && tool == kMouseModePickFormat) {
    ExecuteCommand(kMouseModeCommandBase);
    return;
  }
  // A running operation ends before the tool changes, so that its feedback is removed under the
  // state that drew it.
  Cancel();
  if (tool != kMouseModeNone && !ToolAppliesAtRelease(tool)) ExecuteCommand(kMouseModeCommandBase);
  window_.setFocus();
  THitContext context = Context();
  context.keyboardMenu = keyboard;
  // A press that moved the caret is handled once more where it landed; a
  // second time would never end where the caret cannot land (hidden text).
  TContextMenuChoice choice;
  TDocHitInfo hit;
  for (int round = 0; round < 2; ++round) {
    HitTest(doc_, point.x(), point.y(), hit, kNoStories, context);
    // Trace for another page's footer while one is edited: round 0 finds no usable paragraph,
    // enters that footer and tests the same point again; round 1 then either finds text or gives
    // up without a menu.
    if (!hit.HasParagraph() || Dimmed(doc_, hit)) {
      TPage* page = PageOf(doc_, hit);
      if (round > 0 || !page || !hit.Box || hit.Box->Story != kStoryHeadersFooters ||
          !doc_.EditedHeaderFooter)
        return;
      EnterHeaderFooter(doc_, HeaderFooterOf(*page, hit.Box), page->PageIndex);
      continue;
    }
    choice = ChooseContextMenu(doc_, hit, keyboard, round > 0);
    if (!choice.repeat) break;
  }
  if (choice.repeat) return;
  if (IDocWindow* window = WindowOf(doc_); window && !HasSelection(doc_)) window->UpdateCaret();
  CommandContext().UpdateUiNow();
  const QPoint at = window_.mapToGlobal(point);
  if (choice.spelling) {
    // Below the word's line at the caret, so that the word stays in sight.
    const QRect line = keyboard ? exclusion : CaretLineOnScreen();
    // The horizontal place is the caret's and the vertical one is the pixel below its line. For
    // the mouse case CaretLineOnScreen has just refreshed the caret point that CaretX reads.
    const QPoint below(window_.mapToGlobal(QPoint(CaretX(), 0)).x(), line.bottom() + 1);
    ShowSpellingMenu(doc_, hit.Pos, below, line);
  } else if (choice.sections) {
    ShowSectionMenu(at, choice.sections, exclusion);
  }
}

void TDocMouse::PressTableZone(const TDocHitInfo& hit, bool triple) {
  if (!hit.Cell || hit.Cell->Kind != kCellBox) return;
  // A triple click in a row or column zone selects the whole document. The caret goes to its start
  // without collapsing the selection.
  if (triple && !hit.InCellZone) {
    SelectAll(doc_);
    CaretTo(doc_, doc_.Selection.Range(0).start, false);
    return;
  }
  const std::uint8_t unit = SelectTableZone(doc_, hit, triple);
  // A triple click in a cell zone selects the table and goes on by the unit
  // it had.
  StartSelecting(triple ? selection_.unit : unit);
  selection_.anchorCell = static_cast<const TCellBox&>(*hit.Cell).CellRange.start.paragraph;
}

// Each branch returns, so their order decides: Alt starts a block; Ctrl outside the selection adds
// to it or acts on a word or sentence; Ctrl in the selection adds a paragraph or removes a cell;
// Shift extends; what is left is the plain click in the text or in the selection bar. Branches
// that select by dragging end in StartSelecting; the extending itself happens in MoveTracking.
void TDocMouse::PressText(const TDocHitInfo& hit, Qt::KeyboardModifiers modifiers, bool triple) {
  const TMouseOptions& options = MouseOptions();
  if (!ToolAppliesAtRelease(MouseMode())) CommandContext().PlaySoundEvent(kSoundClick);
  const bool ctrl = CtrlOnly(modifiers);
  // While a header or footer is edited, Alt starts no block and the press goes on as a plain one.
  if (AltOnly(modifiers) && !doc_.EditedHeaderFooter) {
    CaretTo(doc_, hit.Pos, true);
    selection_.blockAnchor = selection_.blockCurrent = hit.Pos;
    selection_.blockAnchorX = selection_.blockCurrentX = hit.LineX;
    selection_.blockBuilt = false;
    tracking_ |= kTrackBlockSelecting;
    return;
  }
  // Ctrl on a list number or a link is left to later branches: the first toggles a paragraph of a
  // list selection, the second may follow the link at the release.
  if (ctrl && !hit.InSelection && !hit.OnListNumber && !hit.OnLink()) {
    if (hit.InSelectionBar) {
      if (HasSelection(doc_)) {
        // The snapshot has to come before the fragment is added, here as in the other places that
        // use kSelectAddFragment: it records the selection that the new fragment joins.
        SnapshotSelection(doc_);
        const TDocRange line = LineRangeOf(doc_, hit.Pos);
        SelectRange(doc_, line, kSelectAddFragment);
        doc_.SelectionAnchor = hit.Pos;
        StartSelecting(kUnitLines);
      } else {
        SelectAll(doc_);
        doc_.SelectionAnchor = doc_.Selection.Range(0).start;
        CaretTo(doc_, doc_.SelectionAnchor, false);
      }
    } else if (HasSelection(doc_)) {
      // A new fragment starts here; the drag adds it to the others.
      SnapshotSelection(doc_);
      CaretTo(doc_, hit.Pos, false);
      doc_.SelectionAnchor = doc_.Caret;
      selection_.pressPos = hit.Pos;
      StartSelecting(kUnitChars);
    } else if (hit.InWord) {
      // The word is not selected: the caret goes to the click and the word's text travels with the
      // command.
      CaretTo(doc_, hit.Pos, true);
      TCommandValue value;
      value.text = RangeText(doc_, hit.Word, 0);
      CommandContext().PlaySoundEvent(kSoundCtrlClickWord);
      RunValueCommand(kCmdCtrlClickWord, value);
    } else {
      const TDocRange sentence = SentenceAt(doc_, hit.Pos);
      SelectRange(doc_, sentence, 0);
      doc_.SelectionAnchor = sentence.start;
      StartSelecting(kUnitSentences);
    }
    return;
  }
  // The double click before this third press has already selected the word, which is why the press
  // lands inside the selection. The paragraph joins the other fragments.
  if (ctrl && hit.InSelection && triple) {
    SnapshotSelection(doc_);
    SelectRange(doc_, ParRange(doc_, hit.Pos.paragraph), kSelectAddFragment);
    doc_.SelectionAnchor = MakePos(hit.Pos.paragraph, 0);
    StartSelecting(kUnitParagraphs);
    return;
  }
  if (ShiftOnly(modifiers)) {
    if (PosInRangeInclusive(hit.Pos, CurrentStoryRange(doc_))) {
      // Without a selection the caret's old place becomes the fixed end. With one, its anchor
      // stays, so repeated Shift+clicks move the other end only. A click in another story changes
      // nothing.
      if (!HasSelection(doc_)) doc_.SelectionAnchor = doc_.Caret;
      selection_.unit = kUnitChars;
      ExtendSelectionTo(doc_, selection_, hit.Pos, false, options.selectWholeWords);
    }
    return;
  }
  if (ctrl && hit.InSelection && hit.Box && hit.Box->CellIsSelected()) {
    DeselectCell(doc_, hit);
    return;
  }
  if (!hit.InSelectionBar) {
    if (!HasSelection(doc_) && hit.OnLink()) {
      // The link is not followed yet. The press also starts a selection below, so a drag selects
      // text, while a release on the very same point follows the link.
      tracking_ |= kTrackLinkClickPending;
      linkPressPoint_ = pressPoint_;
    }
    if (hit.InSelection) {
      // The third click of a series lands on the word that the double click selected, so it has to
      // be told apart before the press can count as the start of a text drag.
      if (triple) {
        SelectRange(doc_, ParRange(doc_, hit.Pos.paragraph), 0);
        doc_.SelectionAnchor = MakePos(hit.Pos.paragraph, 0);
        StartSelecting(kUnitParagraphs);
      } else if (options.dragAndDrop || doc_.Selection.Count() > 1) {
        // Whether this is a click or a drag is still open, so the selection is kept. Released in
        // place, a plain press collapses it; Move takes that flag away once the pointer is far
        // enough. Several fragments come here even with drag and drop off, because Release needs
        // the state to remove the fragment that was Ctrl+clicked.
        tracking_ |= kTrackPressedInSelection;
        tracking_ &= ~kTrackDragFeedbackBegun;
        tracking_ |= ctrl ? kTrackDragCopies : kTrackCollapseOnRelease;
        dragStart_ = pressPoint_;
        CaretTo(doc_, hit.Pos, false);
      } else {
        CaretTo(doc_, hit.Pos, true);
      }
    } else if (hit.OnInlineObject) {
      // An inline object is one character of the paragraph, so the click selects exactly that one
      // and no drag begins.
      SelectChars(doc_, hit.CaretPos.paragraph, hit.CaretPos.offset, 0, 1);
    } else {
      CaretTo(doc_, hit.Pos, true);
      doc_.SelectionAnchor = doc_.Caret;
      selection_.pressPos = hit.Pos;
      StartSelecting(kUnitChars);
    }
    return;
  }
  if (hit.OnCollapseMarker) {
    ToggleCollapsed(doc_, hit.Pos);
    return;
  }
  if (hit.OnListNumber && MouseMode() == kMouseModeNone) {
    // Ctrl+click adds or removes one paragraph of a list selection; any
    // other click starts a new one.
    const bool listSelection = ViewOf(doc_).Paint.listNumbersSelected;
    // Ctrl toggles only within an existing list selection. Without one, or as a triple click, it
    // selects like a plain click.
    const bool toggle = ctrl && !triple && listSelection;
    if (!toggle && listSelection) Deselect(doc_);
    SelectListParagraphs(doc_, hit.Pos, triple ? kListSelectList : kListSelectOne,
                         toggle ? hit.Pos.paragraph : kUndefined);
    return;
  }
  if (triple) {
    SelectAll(doc_);
    CaretTo(doc_, doc_.Selection.Range(0).start, false);
    return;
  }
  // A plain click in the selection bar selects the line. The anchor takes the line hint of the
  // click, so that it stays tied to the line that was pointed at when a drag goes on by lines.
  const TDocRange line = LineRangeOf(doc_, hit.Pos);
  SelectRange(doc_, line, 0);
  doc_.SelectionAnchor = line.start;
  doc_.SelectionAnchor.lineHint = hit.Pos.lineHint;
  StartSelecting(kUnitLines);
}

// ---- Move ----

void TDocMouse::Move(QPoint point, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  // While the desktop's drag runs its own loop, moves that still arrive here must not act on the
  // half-finished state.
  if (tracking_ & kTrackOutsideDragRunning) return;
  // Has to come before the test for the left button: autoscroll runs with the middle one and would
  // be cancelled by its first move.
  if (tracking_ & kTrackWheelScrolling) {
    wheelPointer_ = point;
    const IDocWindow* window = WindowOf(doc_);
    const bool wide = window && ViewOf(doc_).DocWidth > window->DocAreaWidth();
    const bool fitted = ViewOf(doc_).ZoomFit >= 1 && ViewOf(doc_).ZoomFit <= 4;
    SetPointer(WheelScrollPointer(point.x() - wheelOrigin_.x(), point.y() - wheelOrigin_.y(),
                                  kWheelThreshold * std::max(1, doc_.DpiX / 96), wide && !fitted));
    return;
  }
  if (!(buttons & Qt::LeftButton) && (tracking_ & kTrackingStates)) {
    // The release went elsewhere (another window took the mouse).
    Cancel();
  }
  if (tracking_ & kTrackShapeDragging) {
    // A tiny movement does not scroll, but it is still passed on together with the verdict, so the
    // shape code itself decides when the drag begins.
    const bool far = MovedFar(dragStart_, point);
    // Once under way, a drag near the window's edge scrolls on.
    if (far) ArmAutoScroll(point, modifiers);
    shapes_.Move(point, far, modifiers);
    if (const int pointer = shapes_.DragPointer()) SetPointer(pointer);
    return;
  }
  if (tracking_ & kTrackTableDragging) {
    ArmAutoScroll(point, modifiers);
    TrackTableDrag(doc_, tableDrag_, {point.x() + ViewOf(doc_).ViewOrigin.x, point.y() + ViewOf(doc_).ViewOrigin.y},
                   ColumnResizeMode(modifiers), (modifiers & Qt::AltModifier) != 0);
    return;
  }
  if (tracking_ & kTrackHandDragging) {
    // The scroll origin clamps itself: no need to hold the pointer in.
    const QPoint delta = handPress_ - point;
    ScrollTo(doc_, {handOrigin_.x + delta.x(), handOrigin_.y + delta.y()});
    SetPointer(kPointerHandClosed);
    return;
  }
  const TDocHitInfo hit = HitAt(point);
  const bool tracking = (tracking_ & kTrackingStates) != 0;
  // Dimmed text cannot be hovered or selected. A text drag passes nevertheless, since DragText has
  // to see the pointer everywhere, including outside the window.
  if ((hit.HasParagraph() && !Dimmed(doc_, hit)) || (tracking_ & kTrackPressedInSelection)) {
    if ((tracking_ & kTrackCollapseOnRelease) && MovedFar(dragStart_, point)) {
      tracking_ &= ~kTrackCollapseOnRelease;
    }
    // Once the pointer has left the place of the double click, the next press is no longer its
    // third click.
    if (doubleClickTime_ != 0 && MovedFar(doubleClickPoint_, point)) doubleClickTime_ = 0;
    if (tracking) {
      MoveTracking(hit, point, modifiers);
      // A drag out of the window ends inside MoveTracking and clears the state, so the hover marks
      // can be brought up to date at once.
      if (!Busy(true)) UpdateHover(hit);
      return;
    }
  } else if (tracking) {
    // Off the text the selection stays as it is. The timer scrolls and calls Move again with the
    // same point, so it grows as soon as text comes under the pointer.
    ArmAutoScroll(point, modifiers);
    return;
  }
  TPointerInputs inputs;
  inputs.tool = MouseMode();
  inputs.ctrl = CtrlOnly(modifiers);
  inputs.hasSelection = HasSelection(doc_);
  inputs.ctrlClickFollowsLinks = MouseOptions().ctrlClickFollowsLinks;
  inputs.whiteSpaceHidden = ViewOptions().hideSpaceBetweenPages;
  inputs.paragraphDimmed = Dimmed(doc_, hit);
  inputs.inEditedHeaderFooter =
      doc_.EditedHeaderFooter && hit.Box && hit.Box->Story == kStoryHeadersFooters;
  inputs.spotlight = IsSpotlightOn(doc_);
  SetPointer(HoverPointer(hit, inputs));
  UpdateHover(hit);
}

void TDocMouse::MoveTracking(const TDocHitInfo& hit, QPoint point,
                             Qt::KeyboardModifiers modifiers) {
  if (tracking_ & kTrackSelecting) {
    // Small tremors of a click do not select. The flag is cleared once the pointer has moved far,
    // so that the drag can afterwards come back close to the press point and shrink the selection
    // to a few characters.
    if (pressPointValid_ && !MovedFar(pressPoint_, point)) return;
    pressPointValid_ = false;
    ArmAutoScroll(point, modifiers);
    // A drag into another story stops extending while it stays there.
    if (!hit.HasParagraph()) return;
    if (doc_.StoryOfPar(hit.Pos.paragraph) != doc_.StoryOfPar(doc_.SelectionAnchor.paragraph)) {
      return;
    }
    const std::uint8_t tableUnit = selection_.unit;
    if (tableUnit == kUnitCells || tableUnit == kUnitColumns || tableUnit == kUnitRows) {
      ExtendByTableUnit(doc_, selection_, hit, CtrlOnly(modifiers));
    } else {
      ExtendSelectionByUnit(doc_, selection_, hit.Pos, CtrlOnly(modifiers),
                            MouseOptions().selectWholeWords);
    }
    host_.clearGoalColumn.Call();
    const std::uint8_t unit = selection_.unit;
    if (unit == kUnitChars || unit == kUnitSentences || unit == kUnitWords) {
      SetPointer(ToolIBeam(MouseMode(), false));
    }
    return;
  }
  if (tracking_ & kTrackPressedInSelection) {
    // With drag and drop off the press stays a press, however far the pointer goes.
    if (MouseOptions().dragAndDrop && MovedFar(dragStart_, point)) DragText(hit, point);
    return;
  }
  if (tracking_ & kTrackBlockSelecting) {
    ArmAutoScroll(point, modifiers);
    UpdateBlockSelection(doc_, selection_, hit.Pos, hit.LineX);
    SetPointer(ToolArrow(MouseMode()));
  }
}

void TDocMouse::DragText(const TDocHitInfo& hit, QPoint point) {
  ArmAutoScroll(point, scrollModifiers_);
  // Two pixels of tolerance on each side, so that touching the window's edge does not yet turn the
  // drag into one of the desktop.
  const QRect inside = window_.rect().adjusted(-2, -2, 2, 2);
  if (inside.contains(point)) {
    if (!(tracking_ & kTrackDragFeedbackBegun)) {
      tracking_ |= kTrackDragFeedbackBegun;
      if (!(tracking_ & kTrackExternalDrag)) CommandContext().PlaySoundEvent(kSoundDragBegins);
    }
    SetStatus(UiText((tracking_ & kTrackDragCopies) ? kTxtCopyToWhere : kTxtMoveToWhere));
    // Away from usable text the caret's last place remains the drop place.
    TDocPos drop = hit.HasParagraph() && !Dimmed(doc_, hit) ? hit.Pos : doc_.Caret;
    const bool moved = ComparePos(drop, doc_.Caret) != 0 || drop.lineHint != doc_.Caret.lineHint;
    if (moved || !(tracking_ & kTrackDropCaretShown)) {
      const TParSpan word = WordAt(doc_, drop);
      if (MouseOptions().selectWholeWords && word.count > 0 &&
          FragmentIsWholeWords(doc_, doc_.Selection)) {
        // The drop goes to the nearer end of the word, so that whole words do not split another.
        // For a word at offset 10 with 6 characters, offset 13 goes to 10 (3 is not above 3) and
        // 14 goes to 16.
        const bool pastMiddle = drop.offset - word.pos.offset > word.count / 2;
        drop.offset = word.pos.offset + (pastMiddle ? word.count : 0);
      }
      // The drop caret is drawn by inversion at the document's caret. The old one has to be
      // inverted back before the caret moves, or its pixels would remain.
      EraseDropCaret();
      CaretTo(doc_, drop, false);
      InvertDragCaret(doc_);
      tracking_ |= kTrackDropCaretShown;
      host_.clearGoalColumn.Call();
    }
    SetPointer((tracking_ & kTrackDragCopies) ? kPointerDragCopy : kPointerDragMove);
    return;
  }
  // A drag that came from outside must not start a second one when it leaves the window again.
  if ((tracking_ & kTrackExternalDrag) || !host_.dragOut) return;
  // Timer, drop caret and status text are ended before the blocking call: a tick would scroll and
  // call Move, and the marks would stay on the screen for as long as the drag is elsewhere.
  autoScroll_.stop();
  EraseDropCaret();
  SetStatus({});
  tracking_ |= kTrackOutsideDragRunning;
  LastDropInsertion() = {};
  const bool movedOut = host_.dragOut(doc_);
  // The drag's own loop took the release: nothing of the press is left.
  tracking_ = 0;
  // Taken out and emptied in one step, so that a later drag cannot be linked to this drop.
  const TDropInsertion drop = std::exchange(LastDropInsertion(), TDropInsertion{});
  if (!movedOut || !HasSelection(doc_)) return;
  // Read after the drag, because a drop into this same document has already added its insertion.
  // What comes on top from here is the deletion.
  const std::int32_t undoBefore = doc_.UndoIndex;
  {
    // The drop may have made another document the current one; the scope directs the command to
    // the document the text came from.
    const TCommandTargetScope target(&doc_);
    doc_.KindOverride = kOpDragMove;
    ExecuteCommand(kCmdDelete);
    // A refused delete leaves no step to name.
    if (doc_.KindOverride == kOpDragMove) doc_.KindOverride = 255;
  }
  // Without a new step the current one would be something older, perhaps the insertion itself, and
  // linking would tie the wrong operations together.
  if (doc_.UndoIndex > undoBefore) LinkToDrop(doc_, drop);
}

bool TDocMouse::CtrlDuringDrag(bool down) {
  // The result tells the caller whether the key belonged to a drag. Letting Ctrl go is accepted in
  // any pressed state, while pressing it needs a visible drop caret.
  if (!(tracking_ & kTrackPressedInSelection)) return false;
  // The drag becomes a copy only once its drop caret shows.
  if (down && !(tracking_ & kTrackDropCaretShown)) return false;
  if (down) {
    tracking_ |= kTrackDragCopies;
  } else {
    tracking_ &= ~kTrackDragCopies;
  }
  SetPointer(down ? kPointerDragCopy : kPointerDragMove);
  SetStatus(UiText(down ? kTxtCopyToWhere : kTxtMoveToWhere));
  return true;
}

void TDocMouse::TrackExternalDrag(bool copies) {
  if (!(tracking_ & kTrackExternalDrag)) {
    // Far from any point, so that the first move already counts as a drag.
    dragStart_ = QPoint(INT_MIN / 2, INT_MIN / 2);
    // When the text comes back to the window it left, the flag of the outside drag is still set
    // and would make Move return at once. Clearing the feedback flag lets DragText begin anew.
    tracking_ &= ~(kTrackOutsideDragRunning | kTrackDragFeedbackBegun);
  }
  // From here the foreign drag takes the same way as one of our own through Move and DragText;
  // kTrackExternalDrag suppresses the opening sound and a second desktop drag.
  tracking_ |= kTrackPressedInSelection | kTrackExternalDrag;
  if (copies) {
    tracking_ |= kTrackDragCopies;
  } else {
    tracking_ &= ~kTrackDragCopies;
  }
}

// ---- Release ----

void TDocMouse::Release(QPoint point, Qt::KeyboardModifiers modifiers) {
  if (tracking_ & kTrackTableDragging) {
    tracking_ &= ~kTrackTableDragging;
    // The drag is moved to a local variable first, because Cancel ends the table drag and its
    // marks. The change is carried out after that, from the copy.
    TTableDrag drag = std::move(tableDrag_);
    tableDrag_ = {};
    Cancel();
    FinishTableDrag(doc_, drag, ColumnResizeMode(modifiers));
    return;
  }
  if (tracking_ & kTrackShapeDragging) {
    tracking_ &= ~kTrackShapeDragging;
    // Finishes the shape drag before Cancel, whose call of shapes_.Cancel() would otherwise
    // discard it.
    shapes_.Release();
    Cancel();
    return;
  }
  const TDocHitInfo hit = HitAt(point);
  // Cancel sets tracking_ to 0, so what follows decides by this copy.
  const std::uint32_t flags = tracking_;
  if ((flags & kTrackLinkClickPending) && hit.OnLink() &&
      (!MouseOptions().ctrlClickFollowsLinks || (modifiers & Qt::ControlModifier)) &&
      point == linkPressPoint_) {
    // The press is ended before the jump, which may move the view or the caret under it. A linked
    // PAGEREF field goes to the bookmark that is its argument; other fields are followed as links.
    Cancel();
    if (hit.Hyperlink) {
      FollowHyperlink(doc_, *hit.Hyperlink);
    } else if (hit.Field->fieldType == kFieldTypePageRef) {
      GoToBookmark(doc_, ParseRefSwitches(hit.Field->text).argument, false, hit.Field);
    } else {
      FollowHyperlink(doc_, *hit.Field);
    }
    return;
  }
  // A plain click in the selection: with the selection gone, the drop handling below is skipped.
  if (flags & kTrackCollapseOnRelease) Deselect(doc_);
  Cancel();
  if ((flags & kTrackPressedInSelection) && HasSelection(doc_)) {
    const TCompoundFragment& selection = doc_.Selection;
    const TDocPos caret = doc_.Caret;
    const bool copies = (flags & kTrackDragCopies) != 0;
    const TDocRange& only = selection.Range(0);
    // For a selection from 10 to 20, a move to any place from 10 to 20 changes nothing. A copy is
    // refused only from 11 to 19: at 10 or 20 it puts a second copy next to the first.
    const bool onItself = selection.Count() == 1 && (copies ? ComparePos(caret, only.start) > 0 &&
                                                                  ComparePos(caret, only.end) < 0
                                                            : PosInRangeInclusive(caret, only));
    if (onItself) {
      // Dropped back onto itself: only the selection goes.
      CaretTo(doc_, caret, true);
    } else if (flags & kTrackDropCaretShown) {
      if (!doc_.WarnIfReadOnly()) {
        // Example: one fragment of whole words, moved with smart cut and paste on, gives 258 + 64
        // = 322 plus kDropMove. Whole words and several fragments exclude each other.
        std::uint32_t drop = kDropInside;
        if (ClipboardManager().Options.smartCutAndPaste) {
          if (selection.Count() == 1 && RangeIsWholeWords(doc_, only)) {
            drop |= kDropWholeWords;
          } else if (selection.Count() > 1) {
            drop |= kDropFragments;
          }
        }
        if (!copies) drop |= kDropMove;
        TCompoundFragment source;
        // The command works from a copy, since inserting and deleting change the document's own
        // selection. `start`, `at` and `end` travel as addresses in integer arguments, so they
        // have to live until the call returns.
        source.Assign(selection);
        const TDocRange bounds = FragmentBounds(source);
        TDocPos start = bounds.start, end = bounds.end, at = caret;
        PerformCommand(doc_, dcDropFragment, &source, reinterpret_cast<std::intptr_t>(&start), drop,
                       reinterpret_cast<std::intptr_t>(&at), reinterpret_cast<std::intptr_t>(&end));
        if (flags & kTrackDragFeedbackBegun) CommandContext().PlaySoundEvent(kSoundTextDropped);
      }
    } else if (PosInFragmentInclusive(caret, selection) && selection.Count() > 1) {
      // A Ctrl press in one of several fragments, not dragged: that one goes.
      TCompoundFragment remaining;
      remaining.Assign(selection);
      // Stops after one removal, so a caret that touches two fragments takes away the later one
      // only.
      for (int i = remaining.Count() - 1; i >= 0; --i) {
        if (PosInRangeInclusive(caret, remaining.Range(i))) {
          remaining.Delete(i);
          break;
        }
      }
      doc_.Selection.Assign(remaining);
      SelectionChanged(doc_);
      Repaint(doc_);
      CommandContext().RequestUiUpdate();
    }
  }
  // Read before the tool is applied, so that the test below goes by the tool the drag was made
  // with.
  const TMouseMode mode = MouseMode();
  if ((flags & (kTrackSelecting | kTrackBlockSelecting)) && !doc_.IsReadOnly()) {
    ApplyMouseModeToSelection();
    if (mode == kMouseModeHighlight || mode == kMouseModeFontColor) CaretTo(doc_, doc_.Caret, true);
  }
  SnapAnchorToSelection(doc_);
  // A word selected with the mouse has its other occurrences marked.
  if (flags & kTrackSelecting) SelectionServices().captureSelectedWord.Call(doc_);
  // The caret stays hidden while the mouse works; it shows again now.
  if (IDocWindow* window = WindowOf(doc_)) window->UpdateCaret();
}

// ---- Double click ----

void TDocMouse::DoubleClick(QPoint point, Qt::KeyboardModifiers modifiers) {
  // At least 1, because 0 means that there was no double click.
  doubleClickTime_ = std::max<std::int64_t>(clock(), 1);
  doubleClickPoint_ = point;
  pressPoint_ = point;
  pressPointValid_ = true;
  const std::uint8_t tool = MouseMode();
  if (tool == kMouseModeMagnifier) {
    Magnify(point, modifiers);
    return;
  }
  if (tool == kMouseModeEasyHand || tool == kMouseModePickFormat) return;
  const TDocHitInfo hit = HitAt(point);
  if (!ToolAppliesAtRelease(tool)) CommandContext().PlaySoundEvent(kSoundDoubleClick);
  if (hit.ShapeHandle || hit.Shape || hit.OnAnchorMark) {
    ExecuteCommand(kCmdPictureFormat);
    return;
  }
  if (hit.Marker.kind != 0) {
    // Two quick clicks on a marker reach this point as press and double click; treating the second
    // as a press makes both count.
    PressInsertMarker(doc_, hit);
    return;
  }
  if (hit.BorderKind != 0) return;
  TPage* page = PageOf(doc_, hit);
  if (page && hit.Box && hit.Box->Story == kStoryHeadersFooters && !doc_.EditedHeaderFooter) {
    ToggleHeaderFooter(doc_, HeaderFooterOf(*page, hit.Box), page->PageIndex, nullptr);
    return;
  }
  if (page && hit.Box && hit.Box->Story != kStoryHeadersFooters && doc_.EditedHeaderFooter) {
    // The first hit was made for the edited header or footer, so the body is tested again at the
    // same point. That position says on which page, and where, the editing goes on.
    const TDocHitInfo body = HitAt(point, kFlowStories);
    if (body.Pos.pageHint >= 0) ToggleHeaderFooter(doc_, nullptr, body.Pos.pageHint, &body.Pos);
    return;
  }
  if (!hit.Box && doc_.ViewMode == 0) {
    if (hit.InPageGap) {
      ExecuteCommand(kCmdHideShowWhiteSpace);
    } else if (!doc_.IsReadOnly()) {
      ExecuteCommand(kCmdPageSettings);
    }
    return;
  }
  if (!hit.HasParagraph()) return;
  const bool add = CtrlOnly(modifiers);
  if (add) SnapshotSelection(doc_);
  const std::uint32_t mode = add ? std::uint32_t{kSelectAddFragment} : 0u;
  if (hit.InCellZone || hit.InColumnZone || hit.InRowZone) {
    const auto* cell =
        hit.Cell && hit.Cell->Kind == kCellBox ? static_cast<TCellBox*>(hit.Cell) : nullptr;
    if (!cell) return;
    // In a cell zone the row is selected, in a column or row zone the whole table. Only the row
    // can be extended by dragging on, so only there StartSelecting follows.
    SelectRange(doc_,
                hit.InCellZone ? cell->RowRange : TableRange(doc_, cell->CellRange.start.paragraph),
                mode);
    doc_.SelectionAnchor = doc_.Selection.Range(0).start;
    if (hit.InCellZone) StartSelecting(kUnitRows);
    return;
  }
  if (hit.InSelectionBar) {
    if (hit.OnCollapseMarker) {
      ToggleCollapsed(doc_, hit.Pos);
      return;
    }
    if (hit.OnListNumber && MouseMode() == kMouseModeNone) {
      if (ViewOf(doc_).Paint.listNumbersSelected) Deselect(doc_);
      SelectListParagraphs(doc_, hit.Pos, kListSelectLevel);
      return;
    }
    SelectRange(doc_, ParRange(doc_, hit.Pos.paragraph), mode);
    doc_.SelectionAnchor = MakePos(hit.Pos.paragraph, 0);
    CaretTo(doc_, doc_.SelectionAnchor, false);
    StartSelecting(kUnitParagraphs);
    return;
  }
  if (hit.OnInlineObject) {
    SelectChars(doc_, hit.CaretPos.paragraph, hit.CaretPos.offset, 0, 1);
    if (!doc_.IsReadOnly()) ExecuteCommand(kCmdPictureFormat);
    return;
  }
  if (!add && ShowSymbolOfField(doc_, hit)) return;
  // From a note's reference the caret goes to the start of the linked range, and from the note's
  // mark to the end of its one. With Ctrl the word is added to the selection instead.
  if (!(modifiers & Qt::ControlModifier)) {
    if (hit.NoteRef && hit.NoteRef->linked) {
      CaretTo(doc_, hit.NoteRef->linked->start, true);
      ScrollToCaret(doc_, kScrollOrdinary);
      return;
    }
    if (hit.NoteMark && hit.NoteMark->linked) {
      CaretTo(doc_, hit.NoteMark->linked->end, true);
      return;
    }
  }
  const TParSpan word = WordAt(doc_, hit.Pos);
  // The caret position nearest the mouse can belong to the word beside the character that was hit.
  // Example: a word at offset 5 with 4 characters and a click on the space at 9: 9 is not below 9,
  // so the space alone is selected.
  const bool charInWord = hit.CharPos.offset != kUndefined && word.count > 0 &&
                          hit.CharPos.offset >= word.pos.offset &&
                          hit.CharPos.offset < word.pos.offset + word.count;
  TParSpan selected = word;
  if (!(hit.CharPos.offset == kUndefined || charInWord)) selected = {hit.CharPos, 1};
  SelectWordRange(doc_, selected, mode);
  // Keeps the first word, so that a drag that goes on by words has the range it started from.
  RangeOfSpan(selection_.wordRange, selected.pos, selected.count);
  doc_.SelectionAnchor = selected.pos;
  doc_.SelectionAnchor.lineHint = hit.Pos.lineHint;
  CaretTo(doc_, selected.pos, false);
  StartSelecting(kUnitWords);
  host_.clearGoalColumn.Call();
}

// ---- Mouse tools ----

void TDocMouse::Magnify(QPoint point, Qt::KeyboardModifiers modifiers, bool in) {
  TCommandValue value;
  value.kind = in ? 1 : 0;
  // Ctrl is tested before Shift, so both together give the fine step. The point goes along for a
  // zoom around the pointer.
  value.number = (modifiers & Qt::ControlModifier) ? kMagnifierFineStep
                 : (modifiers & Qt::ShiftModifier) ? kMagnifierCoarseStep
                                                   : kMagnifierStep;
  value.x = point.x();
  value.y = point.y();
  RunValueCommand(kCmdZoomStepAt, value);
  CommandContext().PlaySoundEvent(kSoundMagnifier);
}

void TDocMouse::PickFormat(QPoint point) {
  const TDocHitInfo hit = HitAt(point);
  // A click beside the text leaves the tool active, so the next click can try again.
  if (!hit.HasParagraph()) return;
  host_.addPaletteFormat.Call(CharFormatAt(doc_, hit.Pos));
  ExecuteCommand(kMouseModeCommandBase);
}

void TDocMouse::RunValueCommand(std::int32_t command, const TCommandValue& value) {
  // Call reports whether the host has a handler; without one the program's own command routine
  // runs.
  if (!host_.runValueCommand.Call(command, value)) ExecuteValueCommand(command, value);
}

// ---- Ending, autoscroll, hover, hints ----

void TDocMouse::EraseDropCaret() {
  if (!(tracking_ & kTrackDropCaretShown)) return;
  // Inverting a second time restores the pixels, which works only while the caret and the view are
  // still where the mark was drawn. The flag makes sure that it happens once per drawing.
  InvertDragCaret(doc_);
  tracking_ &= ~kTrackDropCaretShown;
}

void TDocMouse::WheelPress(QPoint point) {
  EndMultiSelectionTyping(doc_);
  CancelImeComposition(doc_);
  // Ends whatever ran before the new state is set, since Cancel clears all states.
  Cancel();
  window_.setFocus();
  if (IDocWindow* window = WindowOf(doc_)) window->HideCaret();
  tracking_ |= kTrackWheelScrolling;
  wheelOrigin_ = wheelPointer_ = point;
  ShowOriginMark(true);
  wheelScroll_.start();
  // A move of no distance sets the right pointer before the mouse has moved at all.
  Move(point, Qt::MiddleButton, {});
}

void TDocMouse::WheelScrollTick() {
  if (!(tracking_ & kTrackWheelScrolling)) return;
  const QPoint offset = wheelPointer_ - wheelOrigin_;
  // The scale is a whole number: 144 dpi keeps the threshold of 16, and 192 dpi doubles it to 32.
  const std::int32_t threshold = kWheelThreshold * std::max(1, doc_.DpiX / 96);
  TViewPoint target = ViewOf(doc_).ViewOrigin;
  if (std::abs(offset.x()) > threshold) target.x += offset.x() / kWheelDivisor;
  if (std::abs(offset.y()) > threshold) target.y += offset.y() / kWheelDivisor;
  ClampViewOrigin(doc_, target);
  // At the document's edge nothing is scrolled, but the timer goes on, so the pointer can steer
  // back.
  if (target.x == ViewOf(doc_).ViewOrigin.x && target.y == ViewOf(doc_).ViewOrigin.y) return;
  ScrollTo(doc_, target);
}

void TDocMouse::ShowOriginMark(bool shown) {
  if (!shown) {
    if (originMark_) originMark_->hide();
    return;
  }
  // Created once and then reused; the window owns it as its child. It lets mouse events through,
  // because it lies right under the pointer.
  if (!originMark_) {
    auto* mark = new QLabel(&window_);
    mark->setPixmap(PointerCursor(kPointerScrollOrigin).pixmap());
    mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    mark->resize(32, 32);
    originMark_ = mark;
  }
  originMark_->move(wheelOrigin_ - QPoint(15, 15));
  originMark_->show();
}

// Ends every kind of operation and may be called when none runs. What depends on tracking_, the
// hand's sound and the drop caret, has to come before it is set to 0. The selection and the time
// of the last double click are left alone.
void TDocMouse::Cancel() {
  if (tracking_ & kTrackHandDragging) CommandContext().PlaySoundEvent(kSoundHandReleases);
  wheelScroll_.stop();
  ShowOriginMark(false);
  autoScroll_.stop();
  otherDragFollow_ = {};
  EraseDropCaret();
  shapes_.Cancel();
  CancelTableDrag(doc_);
  tracking_ = 0;
  pressPointValid_ = false;
  SetStatus({});
}

void TDocMouse::ArmAutoScroll(QPoint point, Qt::KeyboardModifiers modifiers) {
  autoScroll_.stop();
  const IDocWindow* window = WindowOf(doc_);
  const std::int32_t margin = kAutoScrollMargin * std::max(1, doc_.DpiX / 96);
  const std::int32_t width = window ? window->DocAreaWidth() : window_.width();
  const std::int32_t height = window ? window->DocAreaHeight() : window_.height();
  // With a margin of 20 and a width of 800, x from 20 to 779 leaves the timer off; outside that it
  // starts afresh with each move.
  const QRect inner(margin, margin, width - 2 * margin, height - 2 * margin);
  if (!inner.contains(point)) autoScroll_.start();
  scrollPointer_ = point;
  scrollModifiers_ = modifiers;
  lastMoveTime_ = clock();
}

void TDocMouse::AutoScrollOtherDrag(QPoint point, std::function<void()> follow) {
  otherDragFollow_ = std::move(follow);
  // An empty function ends the scrolling, so the other drag has to pass one when it is over.
  if (otherDragFollow_)
    ArmAutoScroll(point, Qt::NoModifier);
  else
    autoScroll_.stop();
}

void TDocMouse::AutoScrollTick() {
  if (!WindowOf(doc_)) return;
  const bool textDrag = (tracking_ & kTrackPressedInSelection) != 0;
  // A dragged text scrolls only after the pointer has rested near the edge for a while, so that it
  // can pass through the margin on its way out of the window.
  if (textDrag && clock() - lastMoveTime_ < kAutoScrollTextDelayMs) return;
  const IDocWindow& window = *WindowOf(doc_);
  const std::int32_t margin = kAutoScrollMargin * std::max(1, doc_.DpiX / 96);
  const std::int32_t left = margin, top = margin;
  const std::int32_t right = window.DocAreaWidth() - margin;
  const std::int32_t bottom = window.DocAreaHeight() - margin;
  const QPoint p = scrollPointer_;
  TViewPoint target = ViewOf(doc_).ViewOrigin;
  if (p.x() <= left) target.x -= RoundedFiveNinths(left - p.x());
  if (p.x() >= right) target.x += RoundedFiveNinths(p.x() - right);
  if (p.y() <= top) target.y -= RoundedFiveNinths(top - p.y());
  if (p.y() >= bottom) target.y += RoundedFiveNinths(p.y() - bottom);
  ClampViewOrigin(doc_, target);
  // At the limit of the view nothing new comes under the pointer, so the drag is not replayed.
  if (target.x == ViewOf(doc_).ViewOrigin.x && target.y == ViewOf(doc_).ViewOrigin.y) return;
  // Inverted feedback is erased before the view moves and drawn again after.
  const bool dropCaret = (tracking_ & kTrackDropCaretShown) != 0;
  EraseDropCaret();
  ScrollTo(doc_, target);
  if (dropCaret) {
    InvertDragCaret(doc_);
    tracking_ |= kTrackDropCaretShown;
  }
  // The replayed move below arms the timer and stamps the time like a real one. The old time is
  // put back afterwards, or a text drag would wait out its delay again before every step.
  const std::int64_t lastMove = lastMoveTime_;
  if (otherDragFollow_) {
    // Keeps its own pointer: the drag re-arms the timer as it follows.
    const std::function<void()> follow = otherDragFollow_;
    // A copy is run, since the function may call AutoScrollOtherDrag and so replace the stored one
    // while it executes.
    follow();
  } else {
    // The left button is passed as held; otherwise Move would take the release for lost and cancel
    // the drag.
    Move(p, Qt::LeftButton, scrollModifiers_);
  }
  lastMoveTime_ = lastMove;
}

void TDocMouse::UpdateHover(const TDocHitInfo& hit) {
  if (Busy(true)) return;
  // Called before the comparison, because it updates the marks itself. The window is repainted
  // only when they or the hovered table, marker or heading changed.
  const bool marksChanged = ShowTableHover(doc_, hit);
  if (!marksChanged && hover_.table == hit.Table && hover_.marker == hit.Marker &&
      hover_.heading == hit.Heading) {
    return;
  }
  hover_ = {hit.Table, hit.Marker, hit.Heading};
  Repaint(doc_);
}

TDocHint TDocMouse::Hint(QPoint point) {
  // An active tool gives the click another meaning, so the hints for plain clicks are left out, as
  // they are during a drag.
  if (Busy(true) || MouseMode() != kMouseModeNone) return {};
  const TDocHitInfo hit = HitAt(point);
  return DocHintFor(doc_, hit, MouseOptions().ctrlClickFollowsLinks);
}

}  // namespace qm
