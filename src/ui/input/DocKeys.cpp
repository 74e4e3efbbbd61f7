// The document window's keys.
#include "ui/input/DocKeys.h"

#include <QGuiApplication>
#include <QStyleHints>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "core/AttrAccess.h"
#include "core/Formats.h"
#include "core/Styles.h"
#include "core/text/Unicode.h"
#include "document/Document.h"
#include "document/Lines.h"
#include "document/Paragraph.h"
#include "document/StateFlags.h"
#include "document/TableRows.h"
#include "editing/CommandDispatcher.h"
#include "editing/HeaderFooterEditing.h"
#include "editing/ListCommands.h"
#include "editing/OccurrenceMarks.h"
#include "editing/StyleListFormat.h"
#include "editing/TableWorkers.h"
#include "editing/Typing.h"
#include "layout/CaretAndScroll.h"
#include "layout/CaretMovement.h"
#include "layout/DocumentPainting.h"
#include "layout/LineGeometry.h"
#include "layout/LineLayout.h"
#include "layout/Pagination.h"
#include "layout/PagingMoves.h"
#include "layout/SelectionQueries.h"
#include "layout/SelectionState.h"
#include "layout/StoryRanges.h"
#include "layout/VerticalMoves.h"
#include "layout/ViewGeometry.h"
#include "layout/WordsAndSentences.h"
#include "platform/gui/KeyCodes.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandEnabling.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandNumbers.h"
#include "ui/commands/CommandRoutines.h"
#include "ui/input/DocKeysOptions.h"
#include "ui/input/DocKeysShapes.h"
#include "ui/input/HotKeys.h"
#include "ui/input/TypedChars.h"

namespace qm {

using namespace platform;

namespace {

// The command the Esc chain leaves print preview with.
constexpr std::int32_t kCmdPrintPreview = 290;
constexpr std::int32_t kCmdPromoteListItem = 9340;
constexpr std::int32_t kCmdDemoteListItem = 9341;
constexpr std::int32_t kCmdEditWrapPoints = 15088;
// The browse object that Previous and Next go by while whole pages show.
constexpr int kBrowsePages = 4;
constexpr std::uint8_t kZoomFitWholePage = 3;
constexpr std::uint8_t kZoomFitTwoPages = 4;

// Shape nudges, twips; the fast step once a run lasts this long.
constexpr std::int32_t kNudge = 20;
constexpr std::int32_t kFastNudge = 160;
constexpr std::int64_t kFastNudgeAfterMs = 2000;

// A steady clock does not jump when the system time is set, so differences between two readings
// stay usable. It stands in where the host supplies no tick.
std::int64_t SteadyMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool IsModifier(int key) { return key == kVkShift || key == kVkControl || key == kVkMenu; }
// The virtual key codes from Page Up to Down are consecutive: Page Up, Page Down, End, Home, Left,
// Up, Right, Down.
bool IsNavigation(int key) { return key >= kVkPrior && key <= kVkDown; }
bool IsVertical(int key) {
  return key == kVkPrior || key == kVkNext || key == kVkUp || key == kVkDown;
}
// Keys whose move towards the selection's start collapses it there.
bool MovesBack(int key) {
  return key == kVkPrior || key == kVkHome || key == kVkLeft || key == kVkUp;
}

// A line of a paragraph, by index.
struct TLineAt {
  std::int32_t paragraph = 0;
  std::int32_t line = 0;
};

// The index is not checked: the paragraph must be laid out and the line must exist, as CaretLineAt
// and NeighbourLine see to.
TLine& LineOf(TDoc& doc, const TLineAt& at) {
  return *doc.Par(at.paragraph).lines[static_cast<std::size_t>(at.line)];
}

std::optional<TLineAt> CaretLineAt(TDoc& doc) {
  TDocPos caret = doc.Caret;
  LayOutToPos(doc, caret, false);
  const TPar& par = doc.Par(caret.paragraph);
  if (par.lines.empty()) return std::nullopt;
  const auto count = static_cast<std::int32_t>(par.lines.size());
  return TLineAt{caret.paragraph, std::clamp(doc.Caret.lineHint, 0, count - 1)};
}

// The line above or below in the story's order: in the same paragraph, else
// in the nearest paragraph that can be shown within the range.
std::optional<TLineAt> NeighbourLine(TDoc& doc, const TLineAt& at, bool down,
                                     const TDocRange& range) {
  const auto count = static_cast<std::int32_t>(doc.Par(at.paragraph).lines.size());
  if (down && at.line + 1 < count) return TLineAt{at.paragraph, at.line + 1};
  if (!down && at.line > 0) return TLineAt{at.paragraph, at.line - 1};
  const std::int32_t next =
      down ? NextVisiblePar(doc, at.paragraph + 1) : PrevVisiblePar(doc, at.paragraph - 1);
  if (next < range.start.paragraph || next > range.end.paragraph || next < 0 ||
      next >= doc.ParCount()) {
    return std::nullopt;
  }
  // Going up needs the last line, so the layout is asked for up to the paragraph's end; going down
  // needs just the first.
  TDocPos place = MakePos(next, down ? 0 : doc.Par(next).length);
  LayOutToPos(doc, place, false);
  const auto lines = static_cast<std::int32_t>(doc.Par(next).lines.size());
  if (lines == 0) return std::nullopt;
  return TLineAt{next, down ? 0 : lines - 1};
}

// The last position a caret may take on the line: before the paragraph mark
// or a break that ends it, unless a selection is being extended.
std::int32_t LastAllowed(TDoc& doc, const TLineAt& at, bool extending) {
  // In a paragraph of length 11 whose last line starts at 6 with 5 characters, an extending move
  // may reach 11, after the mark, and a plain one stops at 10. The maxima keep the result from
  // falling before the line's start.
  const TPar& par = doc.Par(at.paragraph);
  const TLine& line = LineOf(doc, at);
  const std::int32_t end = line.firstChar + line.charCount;
  if (extending) return end;
  const bool lastLine = at.line + 1 == static_cast<std::int32_t>(par.lines.size());
  if (lastLine) return std::max(par.length - 1, line.firstChar);
  if (line.EndsWithBreak()) return std::max(end - 1, line.firstChar);
  return end;
}

// The caret's paragraph begins (Up) or ends (Down) a table cell, and the
// selection, if any, starts in that cell: an extending move there leaves the
// cell for the one above or below rather than the next in the text.
bool LeavesCell(TDoc& doc, std::int32_t paragraph, bool down) {
  if (!IsTablePar(doc, paragraph) || IsRowEnd(doc, paragraph) || !InTableRow(doc, paragraph)) {
    return false;
  }
  const TDocRange cell = CellRange(doc, paragraph);
  if (paragraph != (down ? cell.end.paragraph : cell.start.paragraph)) return false;
  if (!HasSelection(doc)) return true;
  // A selection that began in another cell does not count as leaving this one, and the move then
  // takes the ordinary way through the lines.
  return InSameCell(doc, FragmentBounds(doc.Selection).start.paragraph, paragraph);
}

// One character back or on, a surrogate pair counting as one.
std::int32_t StepBack(TDoc& doc, std::int32_t paragraph, std::int32_t offset) {
  // The offset must be above 0, since 0 would give -1; Horizontal goes to the previous paragraph
  // in that case.
  if (offset >= 2 && IsLowSurrogate(doc.Par(paragraph).CharAt(offset - 1)) &&
      IsHighSurrogate(doc.Par(paragraph).CharAt(offset - 2))) {
    return offset - 2;
  }
  return offset - 1;
}
// The result may equal the paragraph's length, past the mark. Horizontal tests for the end first,
// with a limit that depends on whether the selection is being extended.
std::int32_t StepOn(TDoc& doc, std::int32_t paragraph, std::int32_t offset) {
  const TPar& par = doc.Par(paragraph);
  if (offset + 1 < par.length && IsHighSurrogate(par.CharAt(offset)) &&
      IsLowSurrogate(par.CharAt(offset + 1))) {
    return offset + 2;
  }
  return offset + 1;
}

}  // namespace

bool HotKeyPressed(TDoc&, int key, std::uint32_t shift) {
  return GetHotKeyManager().KeyPressed(shift, key);
}

TDocKeyboard::TDocKeyboard(TDoc& document, TDocKeyHost host)
    : doc_(document), host_(std::move(host)) {}

// The order of the tests decides who gets a key: a pending prefix key comes before Esc, Esc before
// the special keys, and those before hot keys and navigation. True means the key was taken, false
// that it is left to the caller.
bool TDocKeyboard::KeyDown(int key, std::uint32_t shift) {
  if (CommandContext().CustomizeToolbarsOpen()) {
    // While the toolbars are customised F1 still opens the help of the
    // command whose hint shows; every other key is left alone.
    return key == kVkF1 && GetHotKeyManager().hintHelpContext != 0 &&
           HotKeyPressed(doc_, key, shift);
  }
  // The stroke after a prefix key belongs to the hot keys, Esc and the
  // navigation keys included.
  if (GetHotKeyManager().PendingKey() != 0 && !IsModifier(key)) {
    ++keyDownCount;
    return HotKeyPressed(doc_, key, shift);
  }
  // Typing into several selections and an unfinished composition are both tied to the present
  // caret, so they end before the caret moves.
  if (IsNavigation(key)) {
    EndMultiSelectionTyping(doc_);
    CancelImeComposition(doc_);
  }
  if (!IsModifier(key)) {
    // A held key repeats its key down, so the count goes on rising until KeyUp sets it to 0.
    ++keyDownCount;
    CommandContext().EndShowFragment(doc_);
  }
  // A key other than Ctrl breaks a run of Ctrl taps, so that shortcuts such as Ctrl with a letter
  // do not count as taps.
  if (key != kVkControl) ctrlTapTime_ = 0;
  lastKeyCode = key;
  if (key == kVkEscape) {
    Escape();
    return true;
  }
  if (SpecialKey(key, shift)) return true;
  if (!IsNavigation(key)) {
    if (key == kVkCapital || key == kVkNumLock) {
      // The count is 1 on the first press and higher on repeats, so holding the key sets the flag
      // once. The key itself is still passed on.
      if (keyDownCount <= 1) (key == kVkCapital ? capsLockPressed : numLockPressed) = true;
      return false;
    }
    // Shift, Ctrl and Alt keep the goal column and the paging rectangle, so a run of vertical
    // moves can go on with Shift added or released.
    if (!IsModifier(key)) {
      goal.Clear();
      pagingRect_.reset();
    }
    if (pendingDeadChar != 0) {
      // A dead key waits for its character: Enter runs once it is released.
      if (key == kVkReturn) {
        // The shift state is stored with the Enter, since the modifiers may have changed by the
        // time KeyUp runs it.
        deferredEnter_ = true;
        deferredShift_ = shift;
        return true;
      }
      return false;
    }
    return HotKeyPressed(doc_, key, shift);
  }
  if ((shift & kAltKey) != 0) return HotKeyPressed(doc_, key, shift);
  // Page Up and Page Down with Ctrl are commands, while Ctrl with the arrows, Home and End goes on
  // to Navigate.
  if ((shift & kCtrlKey) && (key == kVkPrior || key == kVkNext)) {
    return HotKeyPressed(doc_, key, shift);
  }
  // An open popup's list takes the keys that move through it.
  const bool popupKey = key != kVkLeft && key != kVkRight;
  // With Shift or Ctrl held the popup is passed over and the document's caret moves; the popups
  // are hidden after that move.
  if (popupKey && (shift & (kShiftKey | kCtrlKey)) == 0 &&
      host_.typingPopupKey.Call(key).value_or(false)) {
    return true;
  }
  Navigate(key, shift);
  CommandContext().HideTypingPopups();
  return true;
}

void TDocKeyboard::KeyUp(int key, std::uint32_t shift) {
  keyDownCount = 0;
  // Releasing a key ends the run of nudges, so the next one starts with the slow step again.
  nudgeStart_ = 0;
  if (key != kVkControl) ctrlTapTime_ = 0;
  // A postponed Enter runs at the next key release and ends the handling there, so that release
  // cannot count as a Ctrl tap.
  if (deferredEnter_) {
    deferredEnter_ = false;
    HotKeyPressed(doc_, kVkReturn, deferredShift_);
    return;
  }
  // Ctrl released while the mouse is busy belongs to the mouse operation and is not a tap.
  const bool mouseHeld = host_.mouseBusy.Call().value_or(false);
  if (key == kVkControl && (shift & (kShiftKey | kAltKey)) == 0 && !mouseHeld &&
      doc_.EditedHeaderFooter == nullptr) {
    CtrlTapped();
  }
}

// Three taps open the fast navigation, with no two neighbours further apart than the double click
// time. At 500 ms, releases at 0, 300 and 600 open it on the third; releases at 0, 300 and 900
// start a new run at 900. A start time of 0 means that no run is going on.
void TDocKeyboard::CtrlTapped() {
  if (!host_.openFastNavigation.Present()) return;
  const std::int64_t now = host_.tickMs.Call().value_or(SteadyMilliseconds());
  const std::int64_t doubleClick = QGuiApplication::styleHints()->mouseDoubleClickInterval();
  if (ctrlTapTime_ == 0 || now - ctrlTapTime_ > doubleClick) {
    ctrlTapTime_ = now;
    ctrlTaps_ = 1;
  } else if (ctrlTaps_ > 1) {
    ctrlTapTime_ = 0;
    host_.openFastNavigation.Call();
  } else {
    ++ctrlTaps_;
    ctrlTapTime_ = now;
  }
}

// True means that the key is used up, even where a read-only document allowed no change; without
// that it would go on to the hot keys. Since the first match wins, Tab with shapes selected goes
// round the shapes even when the caret is in a table.
bool TDocKeyboard::SpecialKey(int key, std::uint32_t shift) {
  // Rows tried in order; the first whose condition holds takes the key.
  const bool plainOrShift = (shift & (kCtrlKey | kAltKey)) == 0;
  const bool textSelected = HasSelection(doc_);
  const std::int32_t paragraph = doc_.Caret.paragraph;
  const bool atParStart = !textSelected && doc_.Caret.offset == 0;
  // Enter is offered to an open popup first, then adds a row at a row's end, then selects the
  // marked matches. If none applies it falls through to the hot keys.
  if (key == kVkReturn) {
    if (host_.typingPopupKey.Call(key).value_or(false)) return true;
    // The caret must stand at the row's end mark, outside the cells; Enter inside a cell is not
    // handled here.
    if (!textSelected && IsTablePar(doc_, paragraph) && IsRowEnd(doc_, paragraph) &&
        InTableRow(doc_, paragraph) && IsCommandBuilt(dcInsertTableRow)) {
      if (!doc_.WarnIfReadOnly()) InsertRowAfter(paragraph);
      return true;
    }
    if (doc_.Occurrences.matches.Count() > 0 &&
        EnterSelectsInstances()) {
      SelectAllMatches(doc_);
      return true;
    }
  }
  const bool shapesSelected = !textSelected && !doc_.SelectedShapes.empty();
  if (key == kVkTab && plainOrShift && shapesSelected) {
    CycleSelectedShape(doc_, (shift & kShiftKey) != 0);
    return true;
  }
  const bool arrow = key == kVkLeft || key == kVkUp || key == kVkRight || key == kVkDown;
  if (arrow && plainOrShift && shapesSelected) {
    if (!doc_.WarnIfReadOnly()) Nudge(key, (shift & kShiftKey) != 0);
    return true;
  }
  if (key == kVkTab && plainOrShift && InTable(doc_) && IsCommandBuilt(dcTabToNextCell)) {
    if (!doc_.WarnIfReadOnly()) {
      if ((shift & kShiftKey) != 0) {
        TabToPrevCell(doc_, paragraph);
      } else {
        PerformSimple(doc_, dcTabToNextCell);
      }
    }
    return true;
  }
  const bool listKeys = TabChangesListLevels();
  // Backspace at the start of a list item first promotes it. Where that command is not enabled the
  // key reaches the test further down, which removes the list format.
  if (listKeys && atParStart && key == kVkBack && IsCommandEnabled(kCmdPromoteListItem)) {
    RunCommand(kCmdPromoteListItem);
    return true;
  }
  if (listKeys && atParStart && key == kVkTab &&
      (IsCommandEnabled(kCmdPromoteListItem) || IsCommandEnabled(kCmdDemoteListItem))) {
    RunCommand(kCmdDemoteListItem);
    return true;
  }
  if (key == kVkBack && atParStart && IsListParagraph(doc_.Par(paragraph))) {
    if (CheckStyleListFormat(doc_) && !doc_.WarnIfReadOnly()) {
      PerformSimple(doc_, dcRemoveListFormat);
    }
    return true;
  }
  return false;
}

// The place of the new row travels through the document's PendingTableInsert, so it must be filled
// in before the command is performed.
void TDocKeyboard::InsertRowAfter(std::int32_t rowEnd) {
  TPendingTableInsert pending;
  pending.kind = 1;
  pending.tableParagraph = rowEnd;
  pending.referenceRow = &RowOf(doc_, rowEnd);
  const std::int32_t next = rowEnd + 1;
  // The following row is given only when the next paragraph lies in a table row; at the end of the
  // document or before ordinary text nextRow keeps its default.
  if (next < doc_.ParCount() && IsTablePar(doc_, next) && InTableRow(doc_, next)) {
    pending.nextRow = &RowOf(doc_, next);
  }
  doc_.PendingTableInsert = pending;
  PerformSimple(doc_, dcInsertTableRow);
}

void TDocKeyboard::Nudge(int key, bool resize) {
  const std::int64_t now = host_.tickMs.Call().value_or(SteadyMilliseconds());
  // The start of the run is taken at its first nudge and stays until KeyUp. A nudge exactly 2000
  // ms later still moves by 20 twips, one at 2001 ms by 160.
  if (nudgeStart_ == 0) nudgeStart_ = now;
  // A key held on moves slowly at first, then eight times as fast.
  const std::int32_t step = now - nudgeStart_ > kFastNudgeAfterMs ? kFastNudge : kNudge;
  NudgeSelectedShapes(doc_, key, resize, step);
}

void TDocKeyboard::RunCommand(std::int32_t command) {
  // The host is asked first; the command manager executes the command when the host's call does
  // not report it as done.
  if (!host_.runCommand.Call(command)) GetCommandManager().Execute(command);
}

// One press ends one thing, the first in the chain that applies, so leaving a tool in full screen
// mode takes one Esc and leaving full screen another. Whatever was ended, typing into several
// selections stops and the host restores the caret.
void TDocKeyboard::Escape() {
  // The flag skips the chain for a single press, as it is cleared at the end of this method.
  if (!swallowNextEsc) {
    ICommandContext& context = CommandContext();
    if (ViewOf(doc_).EditedShape != nullptr) {
      // Editing a picture's wrap outline ends.
      RunCommand(kCmdEditWrapPoints);
    } else if (host_.typingPopupKey.Call(kVkEscape).value_or(false)) {
      // Only the popup closes.
    } else if (host_.mouseBusy.Call().value_or(false)) {
      host_.cancelMouseOperation.Call();
    } else if (MouseMode() != kMouseModeNone) {
      // Back to the ordinary mouse from the Format Brush, Highlight and the other tools.
      RunCommand(kMouseModeCommandBase);
    } else if (context.FullScreen().on) {
      RunCommand(kCmdFullScreen);
    } else if (context.InPrintPreview(doc_)) {
      RunCommand(kCmdPrintPreview);
    }
  }
  EndMultiSelectionTyping(doc_);
  host_.restoreCaret.Call();
  swallowNextEsc = false;
}

void TDocKeyboard::Navigate(int key, std::uint32_t shift) {
  const bool ctrl = (shift & kCtrlKey) != 0;
  // MoveTo reads this member to choose between extending and collapsing, so it must be set before
  // the first move and cleared on both ways out.
  shiftExtending_ = (shift & kShiftKey) != 0;
  const bool extending = shiftExtending_;
  // The rectangle lasts through a run of Page Up and Page Down, and another navigation key starts
  // a new one.
  if (key != kVkPrior && key != kVkNext) pagingRect_.reset();
  if (IsVertical(key)) {
    // The first extending step takes its column afresh from the caret; later steps keep it, so
    // passing a short line does not lose the column.
    if (extending && !HasSelection(doc_)) goal.Clear();
    if (!goal.IsSet()) SetGoalColumn();
  } else {
    goal.Clear();
  }
  const bool arrow = key == kVkLeft || key == kVkRight || key == kVkUp || key == kVkDown;
  // Both table cases make the move themselves when they return true, so the ordinary move must not
  // follow. The block of cells is tried first, as it needs a selection within one table, while the
  // other has its anchor outside.
  if (extending && arrow && (TableBlock(key) || ExtendOverRows(key))) {
    AfterMove();
    shiftExtending_ = false;
    return;
  }
  const bool hadSelection = HasSelection(doc_);
  if (hadSelection) CollapseSelection(key, extending);
  // Without a selection the anchor is put at the caret, so that an extending move grows from the
  // place the caret is leaving. This also covers a selection that was just collapsed.
  if (!HasSelection(doc_)) doc_.SelectionAnchor = doc_.Caret;
  // Left and Right end at the collapsed selection's edge.
  if (!(hadSelection && !extending && (key == kVkLeft || key == kVkRight))) {
    switch (key) {
      case kVkLeft:
      case kVkRight:
        Horizontal(key, ctrl, extending);
        break;
      case kVkHome:
      case kVkEnd:
        HomeOrEnd(key, ctrl, extending);
        break;
      case kVkUp:
      case kVkDown:
        Vertical(key, ctrl, extending);
        break;
      default:
        Paging(key, extending);
        break;
    }
  }
  AfterMove();
  shiftExtending_ = false;
}

// Handles a selection that began outside the table and whose caret is now in one of its rows.
// Shrinking it with an arrow key moves the caret past the row at once. False leaves the move to
// the ordinary code.
bool TDocKeyboard::ExtendOverRows(int key) {
  const TDocPos caret = doc_.Caret;
  const std::int32_t paragraph = caret.paragraph;
  if (!HasSelection(doc_) || !IsTablePar(doc_, paragraph) || !InTableRow(doc_, paragraph)) {
    return false;
  }
  const std::int32_t anchor = doc_.SelectionAnchor.paragraph;
  // An anchor in the same table belongs to the selection of cells, which TableBlock handles.
  if (IsTablePar(doc_, anchor) && InSameTable(doc_, anchor, paragraph)) return false;
  // Only a move back towards the anchor takes whole rows out again.
  const bool back = key == kVkLeft || key == kVkUp;
  const int side = ComparePos(caret, doc_.SelectionAnchor);
  // A caret below the anchor has to move back, and one above it forward; in the other direction
  // the selection grows, and the ordinary move does that.
  if (back ? side <= 0 : side >= 0) return false;
  const TDocRange row = RowRange(doc_, paragraph);
  if (back) {
    if (row.start.paragraph == 0) return false;
    // For a row of paragraphs 8 to 11 the caret goes to the end of paragraph 7. A row that opens
    // the document has no such place, and the move is refused above.
    MoveTo(ParEndPos(doc_, row.start.paragraph - 1), key);
    return true;
  }
  std::int32_t next = row.end.paragraph + 1;
  while (next < doc_.ParCount() && IsTablePar(doc_, next) && IsCoveredPar(doc_, next)) ++next;
  if (next >= doc_.ParCount()) return false;
  MoveTo(MakePos(next, 0), key);
  return true;
}

// Moves the caret's edge of a rectangle of selected cells by one column or row and builds the
// selection again from the cells inside it. The anchor's cell stays fixed. False means the
// selection is not such a block and nothing was changed.
bool TDocKeyboard::TableBlock(int key) {
  if (!HasSelection(doc_) || !FragmentInOneTable(doc_, doc_.Selection)) return false;
  const TDocPos anchor = doc_.SelectionAnchor;
  if (!IsTablePar(doc_, anchor.paragraph) || !InTableRow(doc_, anchor.paragraph)) return false;
  bool holdsAnchor = false;
  // These starting values mean that no column was found yet; if c1 is still -1 after the loop, no
  // range touched a cell.
  std::int32_t c0 = INT32_MAX, c1 = -1;
  for (std::int32_t i = 0; i < doc_.Selection.Count(); ++i) {
    const TDocRange& range = doc_.Selection.Range(i);
    holdsAnchor = holdsAnchor || PosInRangeInclusive(anchor, range);
    for (const std::int32_t p : {range.start.paragraph, range.end.paragraph}) {
      if (!IsTablePar(doc_, p) || IsRowEnd(doc_, p)) continue;
      c0 = std::min(c0, CellIndex(doc_, p));
      c1 = std::max(c1, CellIndex(doc_, p));
    }
  }
  if (!holdsAnchor || c1 < 0) return false;
  const TTableCaches::TTable table = TableOfPar(doc_, anchor.paragraph);
  // The row ends are in ascending order, so the first one not before the paragraph names its row.
  // With row ends 4, 9 and 14, paragraph 4 is in row 0 and paragraph 5 in row 1.
  const auto rowOf = [&table](std::int32_t p) {
    const auto at = std::lower_bound(table.rowEnds.begin(), table.rowEnds.end(), p);
    return static_cast<std::int32_t>(at - table.rowEnds.begin());
  };
  const auto rowCount = static_cast<std::int32_t>(table.rowEnds.size());
  // A row begins right after the end of the one before: with row ends 4 and 9, row 1 begins at
  // paragraph 5.
  const auto rowFirst = [&](std::int32_t r) {
    return r == 0 ? table.range.start.paragraph : table.rowEnds[static_cast<std::size_t>(r - 1)] + 1;
  };
  const auto cellCount = [&](std::int32_t r) {
    // The row's end mark comes after its last cell, so its own cell index is the number of cells.
    return CellIndex(doc_, table.rowEnds[static_cast<std::size_t>(r)]);
  };
  const TDocPos caret = doc_.Caret;
  if (!IsTablePar(doc_, caret.paragraph) || !InSameTable(doc_, caret.paragraph, anchor.paragraph)) {
    return false;
  }
  const std::int32_t anchorRow = rowOf(anchor.paragraph);
  const std::int32_t anchorColumn = CellIndex(doc_, anchor.paragraph);
  std::int32_t caretRow = rowOf(caret.paragraph);
  // The caret can stand at a row's end mark, which is no cell; it then counts as being in the
  // block's last column.
  std::int32_t caretColumn =
      IsRowEnd(doc_, caret.paragraph) ? c1 : std::clamp(CellIndex(doc_, caret.paragraph), c0, c1);
  const bool after = ComparePos(caret, anchor) > 0;
  // One whole cell: Shift+Left and Shift+Right go back to selecting its characters.
  if (c0 == c1 && caretRow == anchorRow &&
      ((key == kVkLeft && after) || (key == kVkRight && !after))) {
    const TDocRange cell = CellRange(doc_, anchor.paragraph);
    TDocPos target = key == kVkLeft ? cell.end : cell.start;
    // Left keeps the cell but for its last position, and Right takes its first character, so the
    // result is a selection of characters within the cell.
    target.offset = key == kVkLeft ? std::max(target.offset - 1, 0)
                                   : std::min(target.offset + 1, doc_.Par(target.paragraph).length);
    MoveTo(target, key);
    return true;
  }
  // With the anchor in column 1 and the block on columns 1 to 3, Left narrows it to 2 and then to
  // 1. From there it grows to column 0, and a further Left with the caret in column 0 goes to the
  // row above. Right does the same the other way round.
  switch (key) {
    case kVkLeft:
      if (caretColumn > anchorColumn) {
        caretColumn = --c1;
      } else if (c0 > 0) {
        caretColumn = --c0;
      } else {
        --caretRow;
      }
      break;
    case kVkRight:
      if (caretColumn < anchorColumn) {
        caretColumn = ++c0;
      } else if (c1 + 1 < cellCount(caretRow)) {
        caretColumn = ++c1;
      } else {
        ++caretRow;
      }
      break;
    case kVkUp:
      --caretRow;
      break;
    default:
      ++caretRow;
      break;
  }
  // Past the first or last row there is no cell to take in, so the selection goes on into the text
  // around the table.
  if (caretRow < 0 || caretRow >= rowCount) {
    LeaveTableBlock(key, caretRow < 0, table.range);
    return true;
  }
  TCompoundFragment block;
  block.SetCount(0);
  for (std::int32_t r = std::min(anchorRow, caretRow); r <= std::max(anchorRow, caretRow); ++r) {
    // Rows may have fewer cells than the block is wide, so the last column is cut to what the row
    // has: columns 1 to 3 in a row of 3 cells give cells 1 and 2.
    for (std::int32_t c = c0; c <= std::min(c1, cellCount(r) - 1); ++c) {
      block.Insert(block.Count(), NthCellRange(doc_, rowFirst(r), c));
    }
  }
  if (block.Count() == 0) return true;
  // The selection is assigned and adjusted to cells before the others are told of the change, so
  // that they see the finished block.
  AssignFragment(doc_.Selection, block);
  AdjustSelectionToCells(doc_);
  SelectionChanged(doc_);
  const std::int32_t column = std::min(caretColumn, cellCount(caretRow) - 1);
  const TDocRange corner = NthCellRange(doc_, rowFirst(caretRow), std::max(column, 0));
  const bool forward = key == kVkRight || key == kVkDown;
  // The caret is moved with kMoveOnly, as the selection was already set above. It goes to the
  // corner cell's end after Right and Down and to its start after Left and Up.
  MoveCaretAndSelect(doc_, forward ? corner.end : corner.start, kMoveOnly, key);
  Repaint(doc_);
  CommandContext().RequestUiUpdate();
  return true;
}

void TDocKeyboard::LeaveTableBlock(int key, bool above, const TDocRange& table) {
  if (above) {
    const std::int32_t before = PrevVisiblePar(doc_, table.start.paragraph - 1);
    // With no paragraph above that can be reached, the selection goes as far as the table's start.
    if (before < NavigationRange(doc_).start.paragraph || before < 0) {
      MoveTo(table.start, key);
      return;
    }
    const std::int32_t last = std::max(doc_.Par(before).length - 1, 0);
    TDocPos target = MakePos(before, last);
    // Up keeps the goal column on the last line of the paragraph above; Left simply goes to that
    // paragraph's last place before the mark.
    if (key == kVkUp) {
      LayOutToPos(doc_, target, false);
      if (!doc_.Par(before).lines.empty()) {
        target = PosAtGoal(*doc_.Par(before).lines.back(), goal, false);
        target.offset = std::min(target.offset, last);
      }
    }
    MoveTo(target, key);
    return;
  }
  const std::int32_t after = NextVisiblePar(doc_, table.end.paragraph + 1);
  if (after >= doc_.ParCount() || after > NavigationRange(doc_).end.paragraph) {
    MoveTo(ParEndPos(doc_, table.end.paragraph), key);
    return;
  }
  // At least one character of the paragraph below is taken in, or the selection would end at its
  // start and gain nothing from it. The goal column may lead further, but not to less than this.
  const std::int32_t first = std::min(1, doc_.Par(after).length);
  TDocPos target = MakePos(after, first);
  if (key == kVkDown) {
    LayOutToPos(doc_, target, false);
    if (!doc_.Par(after).lines.empty()) {
      target = PosAtGoal(*doc_.Par(after).lines.front(), goal, true);
      target.offset = std::max(target.offset, first);
    }
  }
  MoveTo(target, key);
}

void TDocKeyboard::CollapseSelection(int key, bool extending) {
  if (extending) return;
  const TDocRange bounds = FragmentBounds(doc_.Selection);
  // Left, Up, Home and Page Up end at the selection's start, the other keys at its end, whichever
  // side the caret was on.
  TDocPos target = MovesBack(key) ? bounds.start : bounds.end;
  if (!MovesBack(key)) target.lineHint = 0;
  MoveCaretAndSelect(doc_, target, kMoveCollapse, key);
  // Navigate chose the goal column from the old caret, so it is taken again from the place where
  // the caret now stands.
  if (key == kVkUp || key == kVkDown) SetGoalColumn();
}

void TDocKeyboard::MoveTo(const TDocPos& position, int key) {
  MoveCaretAndSelect(doc_, position, shiftExtending_ ? kMoveExtend : kMoveCollapse, key);
}

void TDocKeyboard::Horizontal(int key, bool ctrl, bool extending) {
  const TDocPos caret = doc_.Caret;
  const TDocRange range = NavigationRange(doc_);
  TDocPos target = caret;
  if (key == kVkLeft) {
    if (ctrl) {
      target = WordLeftPos(doc_, caret);
    } else if (caret.offset > 0) {
      target.offset = StepBack(doc_, caret.paragraph, caret.offset);
    } else {
      const std::int32_t before = PrevVisiblePar(doc_, caret.paragraph - 1);
      if (before < range.start.paragraph || before < 0) return;
      // The caret lands before the previous paragraph's mark: a length of 6 gives offset 5.
      target = MakePos(before, std::max(doc_.Par(before).length - 1, 0));
    }
  } else {
    const std::int32_t length = doc_.Par(caret.paragraph).length;
    // In a paragraph of length 6 a plain Right leaves from offset 5, before the mark, while an
    // extending one may go on to 6 and take the mark in.
    const bool atEnd = extending ? caret.offset >= length : caret.offset + 1 >= length;
    if (ctrl) {
      target = WordRightPos(doc_, caret);
      // From after the mark, the start of the next paragraph is the same place in the text, so
      // offset 1 is used to make the selection grow.
      if (extending && target.offset == 0 && target.paragraph == caret.paragraph + 1 &&
          caret.offset >= length) {
        target.offset = 1;
      }
    } else if (!atEnd) {
      target.offset = StepOn(doc_, caret.paragraph, caret.offset);
    } else {
      const std::int32_t after = NextVisiblePar(doc_, caret.paragraph + 1);
      if (after > range.end.paragraph || after >= doc_.ParCount()) {
        // At the story's end only an extending Right takes in the last mark.
        if (!extending || caret.offset >= length) return;
        target.offset = length;
      } else {
        // An extending move that crosses the mark takes in the first character as well; a plain
        // one stops at the paragraph's start.
        target = MakePos(after, extending ? std::min(1, doc_.Par(after).length) : 0);
      }
    }
  }
  // At a wrap point the caret shows at the end of the upper line, unless a
  // selection grows forward from its anchor.
  target.lineHint = extending && ComparePos(target, doc_.SelectionAnchor) > 0 ? INT32_MAX : 0;
  MoveTo(target, key);
}

void TDocKeyboard::HomeOrEnd(int key, bool ctrl, bool extending) {
  const bool end = key == kVkEnd;
  if (ctrl) {
    const TDocRange range = end ? NavigationRange(doc_) : SearchRange(doc_);
    TDocPos target = end ? range.end : range.start;
    // The range ends after the last mark; a plain caret stops before it, while an extending move
    // takes it in.
    if (end && !extending) target.offset = std::max(target.offset - 1, 0);
    MoveTo(target, key);
    ScrollToCaret(doc_, end ? kScrollLinesBelow : kScrollLinesAbove);
    return;
  }
  const std::optional<TLineAt> at = CaretLineAt(doc_);
  if (!at) return;
  const TLine& line = LineOf(doc_, *at);
  // The extending argument is false even with Shift held, so Shift+End stops before the paragraph
  // mark or the break.
  TDocPos target = MakePos(at->paragraph, end ? LastAllowed(doc_, *at, false) : line.firstChar);
  // At a wrap the end of one line and the start of the next have the same offset; the hint says on
  // which of them the caret shows.
  target.lineHint = at->line;
  // A carry-over line shares the row of the previous paragraph's last line:
  // Home goes to where that row starts.
  if (!end && (line.flags & kLineBeside) && at->paragraph > 0) {
    const TPar& previous = doc_.Par(at->paragraph - 1);
    if (!previous.lines.empty()) {
      target = MakePos(at->paragraph - 1, previous.lines.back()->firstChar);
      target.lineHint = previous.LineCount() - 1;
    }
  }
  MoveTo(target, key);
}

void TDocKeyboard::Vertical(int key, bool ctrl, bool extending) {
  const bool down = key == kVkDown;
  const TDocRange range = NavigationRange(doc_);
  const TDocPos caret = doc_.Caret;
  if (ctrl) {
    // Ctrl+Up goes to the start of the caret's own paragraph first and to the previous one when it
    // is already there. Ctrl+Down in the last paragraph goes to its end, and does nothing if the
    // caret is there.
    TDocPos target = caret;
    if (down) {
      const std::int32_t next = NextVisiblePar(doc_, caret.paragraph + 1);
      if (next <= range.end.paragraph && next < doc_.ParCount()) {
        target = MakePos(next, 0);
      } else {
        target = ParEndPos(doc_, caret.paragraph);
        if (!extending) target.offset = std::max(target.offset - 1, 0);
        if (ComparePos(target, caret) == 0) return;
      }
    } else if (caret.offset > 0) {
      target.offset = 0;
    } else {
      const std::int32_t before = PrevVisiblePar(doc_, caret.paragraph - 1);
      if (before < range.start.paragraph || before < 0) return;
      target = MakePos(before, 0);
    }
    MoveTo(target, key);
    return;
  }
  const std::optional<TLineAt> at = CaretLineAt(doc_);
  if (!at) return;
  TLine& line = LineOf(doc_, *at);
  // At the edge of a header or footer the move goes on in text order.
  const bool headerFooterEdge =
      doc_.EditedHeaderFooter != nullptr &&
      at->paragraph == (down ? range.end.paragraph : range.start.paragraph);
  // A plain move goes by what is seen on the page, when the line has a box. Without a neighbour on
  // that side the caret stays, and the search in text order below is not tried.
  if (!extending && !headerFooterEdge && BoxOfLine(line)) {
    if (TLine* next = VisualNeighbour(doc_, line, down, goal)) {
      MoveTo(PosAtGoal(*next, goal, false), key);
    }
    return;
  }
  const bool paragraphEdge = down ? at->line + 1 == doc_.Par(at->paragraph).LineCount()
                                  : at->line == 0;
  // Within a table the next line in the text is often in the cell beside, so an extending move
  // from a cell's first or last line looks for the line above or below, kept to the caret's story.
  if (extending && paragraphEdge && BoxOfLine(line) && LeavesCell(doc_, at->paragraph, down)) {
    TLine* next = VisualNeighbour(doc_, line, down, goal, TLineScope::kCaretStory);
    if (!next) return;
    TDocPos target = PosAtGoal(*next, goal, true);
    const std::int32_t length = next->paragraph->length;
    // Up keeps the found paragraph's mark out; Down takes in at least the
    // first character of its paragraph.
    target.offset = down ? std::max(target.offset, std::min(1, length))
                         : std::min(target.offset, std::max(length - 1, 0));
    MoveTo(target, key);
    return;
  }
  // Extending upwards from past a line's end (after a paragraph's mark):
  // the goal column on the caret's own line is the line above.
  if (extending && !down) {
    const TDocPos own = PosAtGoal(line, goal, extending);
    if (own.paragraph == caret.paragraph && own.offset < caret.offset) {
      MoveTo(own, key);
      return;
    }
  }
  const std::optional<TLineAt> next = NeighbourLine(doc_, *at, down, range);
  if (!next) {
    // At the story's edge an extending move takes in the rest of the line.
    if (extending) {
      // Down goes to the end of the caret's paragraph, its mark included, and Up to the start of
      // the range.
      MoveTo(down ? ParEndPos(doc_, at->paragraph) : range.start, key);
    } else if (headerFooterEdge) {
      CrossHeaderFooter(down);
    }
    return;
  }
  TDocPos target = PosAtGoal(LineOf(doc_, *next), goal, extending);
  // A selection that ends after a paragraph's mark has its caret at the
  // next paragraph's start already: Down goes one line further, or else it
  // would stay where it is.
  if (extending && down && target.offset == 0 && next->paragraph != caret.paragraph &&
      caret.offset >= doc_.Par(caret.paragraph).length) {
    if (const std::optional<TLineAt> further = NeighbourLine(doc_, *next, down, range)) {
      target = PosAtGoal(LineOf(doc_, *further), goal, extending);
    } else {
      target = ParEndPos(doc_, next->paragraph);
    }
  }
  MoveTo(target, key);
}

// From a footer Down looks for a header on the next page, then on the one after: from page index 4
// it tries 5 and then 6. Up from a header looks for footers in the same way, backwards. If neither
// page has one the caret stays.
void TDocKeyboard::CrossHeaderFooter(bool down) {
  std::vector<TPage*>& pages = Pages(doc_);
  const std::int32_t index = doc_.EditedPage;
  if (index < 0 || index >= static_cast<std::int32_t>(pages.size())) return;
  const TPage& page = *pages[static_cast<std::size_t>(index)];
  const bool inHeader = doc_.EditedHeaderFooter == page.HeaderField;
  TField* target = nullptr;
  std::int32_t targetPage = index;
  if (down && inHeader) {
    target = page.FooterField;
  } else if (!down && !inHeader) {
    target = page.HeaderField;
  } else {
    // The neighbouring page's area of the other kind, or the page beyond
    // it when that has none.
    if (down) CompletePagination(doc_);
    for (int step = 1; step <= 2 && !target; ++step) {
      targetPage = index + (down ? step : -step);
      if (targetPage < 0 || targetPage >= static_cast<std::int32_t>(pages.size())) break;
      const TPage& other = *pages[static_cast<std::size_t>(targetPage)];
      target = down ? other.HeaderField : other.FooterField;
    }
  }
  if (!target) return;
  // The area must be entered before NavigationRange is asked, so that the range, and with it the
  // line the caret goes to, belongs to the new area.
  EnterHeaderFooter(doc_, target, targetPage);
  const TDocRange area = NavigationRange(doc_);
  TDocPos edge = down ? area.start : ParEndPos(doc_, area.end.paragraph);
  LayOutToPos(doc_, edge, false);
  const TPar& par = doc_.Par(edge.paragraph);
  if (par.lines.empty()) return;
  TLine& line = down ? *par.lines.front() : *par.lines.back();
  MoveCaretAndSelect(doc_, PosAtGoal(line, goal, false), kMoveCollapse, down ? kVkDown : kVkUp);
}

void TDocKeyboard::Paging(int key, bool extending) {
  const bool up = key == kVkPrior;
  const TDocRange range = NavigationRange(doc_);
  // Without a window the height is 0, which also makes the step below 0.
  const std::int32_t height = WindowOf(doc_) ? WindowOf(doc_)->DocAreaHeight() : 0;
  const std::int32_t origin = ViewOf(doc_).ViewOrigin.y;
  const std::int32_t bottom = std::max(ViewOf(doc_).DocHeight - height, 0);
  // When the view cannot scroll further the key still does something: the caret goes to the first
  // or last place of the story.
  if (up && origin <= 0) {
    MoveTo(range.start, key);
    return;
  }
  if (!up && origin >= bottom) {
    TDocPos end = range.end;
    if (!extending) end.offset = std::max(end.offset - 1, 0);
    end.lineHint = INT32_MAX;
    MoveTo(end, key);
    return;
  }
  if (doc_.ViewMode == 0 &&
      (ViewOf(doc_).ZoomFit == kZoomFitWholePage || ViewOf(doc_).ZoomFit == kZoomFitTwoPages)) {
    PageByPage(key);
    return;
  }
  // The step is nine tenths of the window, which leaves some lines of overlap, but not more than
  // is left to scroll: a height of 1000 gives 900, and with 300 left it gives 300.
  const std::int32_t step = std::min(height * 9 / 10, up ? origin : bottom - origin);
  // The rectangle of the first press serves for the whole run, so repeated paging does not drift
  // with the places the caret lands on.
  if (!pagingRect_) pagingRect_ = PagingRect(doc_, up, height);
  if (const std::optional<TDocPos> target = PagingTarget(doc_, *pagingRect_, up ? -step : step)) {
    MoveTo(*target, key);
  }
  // The new origin is worked out from the one read before the caret moved, so scrolling caused by
  // MoveTo does not add to the step. The caret is redrawn after the scroll.
  ScrollToY(doc_, origin + (up ? -step : step));
  if (IDocWindow* window = WindowOf(doc_)) window->UpdateCaret();
}

void TDocKeyboard::PageByPage(int key) {
  const std::int32_t command = key == kVkPrior ? kCmdPreviousBrowseObject : kCmdNextBrowseObject;
  TCommandManager& manager = GetCommandManager();
  // The browse kind is lent to the command and given back by the destructor; members are
  // initialised in order, so saved receives the old value as pages are put in.
  struct TRestore {
    int& kind;
    int saved;
    ~TRestore() { kind = saved; }
  } browsing{manager.browseObjectKind, std::exchange(manager.browseObjectKind, kBrowsePages)};
  const auto caretPage = [this] {
    TDocPos caret = doc_.Caret;
    LayOutToPos(doc_, caret, false);
    return caret.pageHint;
  };
  const std::int32_t before = caretPage();
  {
    // Painting is held back until the block ends, so that two steps in a row show as one; the
    // repaint must therefore come after the block.
    const TFlagScope noPaint(doc_, kFlagPaintingSuspended);
    RunCommand(command);
    // Two pages side by side: a step of one page lands on the pair's other half.
    if (ViewOf(doc_).ZoomFit == kZoomFitTwoPages && std::abs(caretPage() - before) == 1) {
      RunCommand(command);
    }
  }
  CommandContext().RequestUiUpdate();
  Repaint(doc_);
}

void TDocKeyboard::SetGoalColumn() {
  // If the caret's paragraph has no lines, the goal keeps the state it had.
  const std::optional<TLineAt> at = CaretLineAt(doc_);
  if (!at) return;
  goal = GoalAtLine(LineOf(doc_, *at), doc_.Caret.offset);
}

void TDocKeyboard::AfterMove() {
  // A one-range selection keeps the caret at one of its ends.
  if (doc_.Selection.Count() == 1 && HasSelection(doc_)) {
    const TDocRange& range = doc_.Selection.Range(0);
    if (ComparePos(range.start, doc_.Caret) != 0 && ComparePos(range.end, doc_.Caret) != 0) {
      // The caret goes to the end opposite the anchor: with a range from 3 to 9 and the anchor at
      // 3 it is put at 9, otherwise at the range's start.
      const bool anchorAtStart = ComparePos(doc_.SelectionAnchor, range.start) == 0;
      MoveCaretToPos(doc_, anchorAtStart ? range.end : range.start, 0);
    }
  }
}

}  // namespace qm
