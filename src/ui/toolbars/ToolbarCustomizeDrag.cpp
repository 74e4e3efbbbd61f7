// Editing the toolbars with the mouse while they are customised: the drag of
// icons on, along and off the customised bar, its drop mark, the drag of
// its bottom edge at the side, and its coloured borders.
#include "ui/toolbars/ToolbarCustomizeDrag.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>
#include <utility>

#include "core/Errors.h"
#include "core/ProgramState.h"
#include "platform/gui/QtCanvas.h"
#include "ui/commands/ToolbarSets.h"
#include "ui/input/DocPointers.h"
#include "ui/toolbars/CommandBar.h"
#include "ui/toolbars/ToolbarGlyphs.h"

namespace qm {

namespace {

const QColor kCustomizeBlue(0, 0, 255);
const QColor kCustomizeRed(255, 0, 0);

// Watches the whole program's input while a drag or a rows drag runs, so
// that the release and Esc reach it wherever they land. It goes with
// deleteLater: it may end its session from inside its own filter.
class TCustomizeInputWatch : public QObject {
 public:
  using TOnEvent = bool (*)(QEvent&);
  // A filter on the application sees events before their receivers do. The callback is a plain
  // function, so it finds its session through CustomizeDrag().
  explicit TCustomizeInputWatch(TOnEvent onEvent) : onEvent_(onEvent) {
    qApp->installEventFilter(this);
  }
  void Stop() {
    qApp->removeEventFilter(this);
    // With the callback cleared, an event that still reaches the filter before the deletion passes
    // through untouched.
    onEvent_ = nullptr;
    deleteLater();
  }

 protected:
  // Returning true swallows the event for the whole program.
  bool eventFilter(QObject*, QEvent* event) override { return onEvent_ ? onEvent_(*event) : false; }

 private:
  TOnEvent onEvent_;
};

// The line that shows where the bar's bottom edge will go: a child of the
// bar's window that inverts what lies under it.
class TResizeLineOverlay : public QWidget {
 public:
  explicit TResizeLineOverlay(QWidget* window) : QWidget(window) {
    // The overlay lies over the bar under the pointer, so mouse events have to pass through it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // This mode inverts the destination and ignores the source, so the black below has no effect
    // on the result.
    painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    painter.fillRect(rect(), Qt::black);
  }
};

// The state of one drag, from StartBarItemDrag to FinishBarDrag. Bars and boxes are held by
// QPointer because they can be deleted meanwhile; the button inside source is not guarded, so
// DragItemStillOn has to be asked before it is used.
struct TCommandBarDragControlObject {
  QPointer<TCommandBar> sourceBar;
  TBarItem source;
  // Command and list index together identify the dragged icon. MoveBarItem and RemoveBarItem
  // refuse the edit if the list no longer has this command at this place.
  std::int32_t command = 0;
  std::int32_t listIndex = 0;
  // An icon from the list of available commands is inserted as a new entry; it is never moved or
  // removed.
  bool fromList = false;
  QPointer<TCommandBarComboBox> sourceBox;
  // The box's look before it was highlighted, put back when the drag ends.
  QPalette boxPalette;
  QPointer<TCommandBar> over;  // the bar under the pointer
  bool accepted = false;
  // The bar and rectangle of the mark now shown, kept so that the old place can be repainted when
  // the mark moves.
  QPointer<TCommandBar> markBar;
  QRect mark;
  int cursor = kCursorNoDrop;
  TCustomizeInputWatch* watch = nullptr;

  // Where the drop would go, no drop, or (for an icon of a bar released
  // outside its own bar) the removal of the icon.
  int GetDragCursor(bool isAccepted, QPoint global) const;
};

// The state of one drag of a bar's bottom edge. Either pointer can become null if its window goes
// away first.
struct TBarResize {
  QPointer<TCommandBar> bar;
  QPointer<TResizeLineOverlay> line;  // owned by the bar's window
  TCustomizeInputWatch* watch = nullptr;
};

// The mode is not owned. The drag and resize pointers are set only while such an action runs, and
// the functions that end them move them out first.
struct TCustomizeDragState {
  IToolbarCustomizing* mode = nullptr;
  std::unique_ptr<TCommandBarDragControlObject> drag;
  std::unique_ptr<TBarResize> resize;
};

TCustomizeDragState& CustomizeDrag() { return ProgramState().Part<TCustomizeDragState>(); }

// For the places that must report an edit: without a mode nobody could be told, so this throws.
IToolbarCustomizing& RequireCustomizingMode() {
  IToolbarCustomizing* mode = CustomizeDrag().mode;
  if (!mode) throw EInternalError("the toolbars are edited without a customising mode");
  return *mode;
}

bool CustomizedBarAtSide(const TCommandBar& bar) {
  return bar.placement == TBarPlacement::kLeft || bar.placement == TBarPlacement::kRight;
}

QRect BarScreenRect(const QWidget& widget) {
  return QRect(widget.mapToGlobal(QPoint(0, 0)), widget.size());
}

// The bar itself, its extension and, for an extension, the bar it extends:
// what counts as "its own toolbar" for a dragged icon.
bool OnBarOrItsExtension(const TCommandBar& bar, QPoint global) {
  // The extension and owner pointers may be null, which the loop skips; hidden bars do not count
  // either.
  const TCommandBar* const family[] = {&bar, bar.ExtensionBar(), bar.ownerBar};
  for (const TCommandBar* member : family) {
    if (member && member->isVisible() && BarScreenRect(*member).contains(global)) return true;
  }
  return false;
}

bool SameBarOrExtension(const TCommandBar& a, const TCommandBar& b) {
  return &a == &b || a.ExtensionBar() == &b || a.ownerBar == &b;
}

TCommandBar* CustomizeBarUnder(QPoint global) {
  // widgetAt gives the innermost widget, such as a box on the bar, so the search climbs the
  // parents until it meets a bar.
  for (QWidget* widget = QApplication::widgetAt(global); widget; widget = widget->parentWidget()) {
    if (auto* bar = dynamic_cast<TCommandBar*>(widget)) return bar;
  }
  return nullptr;
}

// The item still stands on its bar (a rebuild replaces every item).
bool DragItemStillOn(const TCommandBar* bar, const TBarItem& item) {
  if (!bar) return false;
  const auto& items = bar->Items();
  return std::find(items.begin(), items.end(), item) != items.end();
}

void MarkDragSource(TCommandBarDragControlObject& drag, bool marked) {
  // A rebuilt bar no longer holds the dragged item, and its old button must then not be touched.
  if (!DragItemStillOn(drag.sourceBar, drag.source)) return;
  if (TCommandBarButton* button = drag.source.button) {
    button->SetDown(marked ? 1 : 0);
    // A button with an arrow part is marked as a pair, so that both halves look pressed.
    if (button->partner) button->partner->SetDown(marked ? 1 : 0);
  } else if (TCommandBarComboBox* box = drag.sourceBox) {
    if (marked) {
      // Building from the saved palette, not the box's current one, lets the marking be repeated
      // at each move without piling up.
      QPalette highlighted = drag.boxPalette;
      highlighted.setColor(QPalette::Base, highlighted.color(QPalette::Highlight));
      highlighted.setColor(QPalette::Button, highlighted.color(QPalette::Highlight));
      highlighted.setColor(QPalette::Text, highlighted.color(QPalette::HighlightedText));
      highlighted.setColor(QPalette::ButtonText, highlighted.color(QPalette::HighlightedText));
      box->setPalette(highlighted);
    } else {
      box->setPalette(drag.boxPalette);
    }
  }
}

void ShowDropMark(TCommandBarDragControlObject& drag, TCommandBar* bar, QRect mark) {
  // An unchanged mark causes no repaint, which matters because this runs at each mouse move.
  if (drag.markBar.data() == bar && drag.mark == mark) return;
  // The old place is repainted as well as the new one. PaintCustomizeOverlay draws the mark from
  // the fields set below, and update() only schedules the painting, so the old mark is gone by
  // then. A null bar just clears it.
  if (drag.markBar) drag.markBar->update(drag.mark);
  drag.markBar = bar;
  drag.mark = mark;
  if (bar) bar->update(mark);
}

std::int32_t CustomizedListLength(int bar) {
  return static_cast<std::int32_t>(ActiveToolbarSettings().Buttons(bar).size());
}

// Whether a drop at the point of the bar would change its list, with the
// mark shown when it would.
bool BarDragOver(TCommandBarDragControlObject& drag, TCommandBar& bar, QPoint global) {
  if (!BarIsCustomized(bar)) return false;
  MarkDragSource(drag, true);
  const TDropTarget target = DropTargetAt(bar, bar.mapFromGlobal(global));
  if (target.index == kDropOutside) return false;
  if (!drag.fromList) {
    // Dropping an icon right before or right after itself changes nothing.
    const std::int32_t s = drag.listIndex;
    // The end of the list is turned into a real position, so that it can be compared with the
    // icon's own.
    const std::int32_t t =
        target.index == kDropAtEnd ? CustomizedListLength(bar.barIndex) : target.index;
    // For the icon at 3, positions 3 and 4 both leave the list as it is and are refused; 2 and 5
    // are moves.
    if (t >= s && t <= s + 1) return false;
  }
  const TCommandBarMetrics& m = CommandBarMetrics();
  ShowDropMark(drag, &bar, QRect(target.mark, QSize(m.twoPixels, m.buttonSize)));
  return true;
}

void BarDragEnter(TCommandBarDragControlObject& drag, TCommandBar& bar) {
  // Both flags describe the current drag and are set again each time the pointer enters another
  // bar.
  bar.fromCommandList = drag.fromList;
  bar.dropSourceInBar = drag.sourceBar && SameBarOrExtension(*drag.sourceBar, bar);
}

// The removal cursor comes last, when nothing else applies. EndBarDrag removes the icon under
// matching conditions, so the two have to be changed together.
int TCommandBarDragControlObject::GetDragCursor(bool isAccepted, QPoint global) const {
  if (isAccepted) return kCursorDropHere;
  if (fromList) return kCursorNoDrop;
  if (sourceBar && OnBarOrItsExtension(*sourceBar, global)) return kCursorNoDrop;
  return kCursorDropRemoves;
}

void BarDragMove(TCommandBarDragControlObject& drag, QPoint global) {
  TCommandBar* bar = CustomizeBarUnder(global);
  if (bar != drag.over.data()) {
    // Leaving a bar takes its mark away before the next bar is looked at.
    if (drag.over && drag.markBar.data() == drag.over.data()) ShowDropMark(drag, nullptr, {});
    drag.over = bar;
    if (bar) BarDragEnter(drag, *bar);
  }
  drag.accepted = bar && BarDragOver(drag, *bar, global);
  if (!drag.accepted) ShowDropMark(drag, nullptr, {});
  const int cursor = drag.GetDragCursor(drag.accepted, global);
  // changeOverrideCursor replaces the top of the cursor stack and does not push, so the single
  // restore in EndBarDrag still balances the single set at the start.
  if (cursor != drag.cursor) {
    drag.cursor = cursor;
    QApplication::changeOverrideCursor(PointerCursor(cursor));
  }
}

void BarDragDrop(TCommandBarDragControlObject& drag, TCommandBar& bar, QPoint global) {
  // The target is worked out again from the release point, since the drag keeps only the mark and
  // not the list index.
  const TDropTarget target = DropTargetAt(bar, bar.mapFromGlobal(global));
  if (target.index == kDropOutside) return;
  // The mode is fetched before any list is touched, so without one this throws with the settings
  // unchanged.
  IToolbarCustomizing& mode = RequireCustomizingMode();
  TToolbarSettings& settings = ActiveToolbarSettings();
  if (drag.fromList) {
    DropCommandOnBar(settings, bar.barIndex, drag.command, target.index);
  } else if (!MoveBarItem(settings, bar.barIndex, drag.command, drag.listIndex, target.index)) {
    return;
  }
  mode.ChangePending();
}

// The end of a drag: a drop that went nowhere takes the icon off its bar.
void EndBarDrag(std::unique_ptr<TCommandBarDragControlObject> drag, bool dropped, bool cancelled,
                QPoint global) {
  // The drop may already have rebuilt the bar; MarkDragSource checks for that itself.
  MarkDragSource(*drag, false);
  ShowDropMark(*drag, nullptr, {});
  // The mouse is released only if this bar still holds it, so that a later grab by another widget
  // is not undone.
  if (drag->sourceBar && QWidget::mouseGrabber() == drag->sourceBar.data())
    drag->sourceBar->releaseMouse();
  QApplication::restoreOverrideCursor();
  // From here on only an icon of a bar, let go where it was not accepted, is left to consider.
  if (dropped || cancelled || drag->fromList || !drag->sourceBar) return;
  TCommandBar& source = *drag->sourceBar;
  // Dropped over its own toolbar the icon stays; so it does when that bar is no longer the
  // customised one.
  if (OnBarOrItsExtension(source, global) || !BarIsCustomized(source)) return;
  if (RemoveBarItem(ActiveToolbarSettings(), source.barIndex, drag->command, drag->listIndex))
    RequireCustomizingMode().ChangePending();
}

void FinishBarDrag(QPoint global, bool cancelled) {
  // Moving the drag out first makes a nested or second call find nothing and return, so a drag
  // ends once.
  std::unique_ptr<TCommandBarDragControlObject> drag = std::move(CustomizeDrag().drag);
  if (!drag) return;
  drag->watch->Stop();
  bool dropped = false;
  if (!cancelled) {
    // A last move brings the accepted state and the bar under the pointer in line with the release
    // point, which may differ from the last mouse move.
    BarDragMove(*drag, global);
    if (drag->accepted && drag->over) {
      BarDragDrop(*drag, *drag->over, global);
      dropped = true;
    }
  }
  EndBarDrag(std::move(drag), dropped, cancelled, global);
}

bool WatchBarDrag(QEvent& event) {
  switch (event.type()) {
    case QEvent::MouseMove: {
      // Mouse events are swallowed throughout the drag, so no other widget reacts to them.
      if (TCommandBarDragControlObject* drag = CustomizeDrag().drag.get())
        BarDragMove(*drag, static_cast<QMouseEvent&>(event).globalPosition().toPoint());
      return true;
    }
    case QEvent::MouseButtonRelease: {
      const auto& mouse = static_cast<QMouseEvent&>(event);
      // Releasing another button is swallowed as well but does not end the drag.
      if (mouse.button() == Qt::LeftButton) FinishBarDrag(mouse.globalPosition().toPoint(), false);
      return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      return true;
    case QEvent::KeyPress:
      // Other keys go on to their receivers.
      if (static_cast<QKeyEvent&>(event).key() == Qt::Key_Escape) {
        FinishBarDrag(QCursor::pos(), true);
        return true;
      }
      return false;
    case QEvent::ApplicationDeactivate:
      // Switching to another program cancels the drag, but the event itself is let through.
      FinishBarDrag(QCursor::pos(), true);
      return false;
    default:
      return false;
  }
}

// ---- Rows at the side ----

bool BarResizesRows(const TCommandBar& bar) {
  // Only the main bar at the left or right side qualifies; its extension does not.
  return CustomizedBarAtSide(bar) && !bar.isExtensionBar && BarIsCustomized(bar);
}

// The strip along the bottom edge that a press drags.
QRect RowsResizeStrip(const TCommandBar& bar) {
  // With u = 2, a bar 60 wide and 200 high gets a strip at x 2 and y 198 that is 56 wide and 2
  // high.
  const int u = CommandBarMetrics().twoPixels;
  return QRect(u, bar.height() - u, bar.width() - 2 * u, u);
}

// MulDiv with a multiplier of 1: to the nearest, halves away from zero.
std::int32_t RowsRoundedQuotient(std::int32_t a, std::int32_t b) {
  // Adding half the divisor before dividing does the rounding: 7 / 2 becomes (14 + 2) / 4 = 4, and
  // -7 / 2 becomes -4. The doubling is done in 64 bits so it cannot overflow, and b must be
  // positive.
  const std::int64_t twice = 2 * static_cast<std::int64_t>(a);
  const std::int64_t q = (std::abs(twice) + b) / (2 * static_cast<std::int64_t>(b));
  return static_cast<std::int32_t>(a < 0 ? -q : q);
}

int BarScreenTop(const TCommandBar& bar) { return bar.mapToGlobal(QPoint(0, 0)).y(); }

void PlaceResizeLine(TBarResize& resize) {
  if (!resize.line) return;
  TCommandBar& bar = *resize.bar;
  QWidget* window = bar.window();
  // resizeLine is a screen position, while the line is a child of the window, so it is converted
  // to the window's coordinates.
  const QPoint left =
      window->mapFromGlobal(QPoint(bar.mapToGlobal(QPoint(0, 0)).x(), bar.resizeLine));
  resize.line->setGeometry(left.x(), left.y(), bar.width(), CommandBarMetrics().onePixel);
  // Raised so that the bar and its other siblings do not cover it.
  resize.line->raise();
  resize.line->show();
}

void EndRowsResize(bool store) {
  // As with the icon drag, the state is moved out first, so a repeated call does nothing.
  std::unique_ptr<TBarResize> resize = std::move(CustomizeDrag().resize);
  if (!resize) return;
  resize->watch->Stop();
  // If the window has already deleted the line, the guarded pointer is null and the delete has no
  // effect.
  delete resize->line.data();
  if (!resize->bar) return;
  TCommandBar& bar = *resize->bar;
  bar.resizing = false;
  if (QWidget::mouseGrabber() == &bar) bar.releaseMouse();
  // What SetBarWidth receives for a side bar is a number of rows, taken from the last place of the
  // line. A cancelled drag leaves the stored value alone.
  if (store)
    RequireCustomizingMode().SetBarWidth(bar.barIndex,
                                         RowsForExtent(bar.resizeLine - BarScreenTop(bar)));
}

// Only cancellation is watched here. Moves and the release reach the bar itself through its mouse
// grab, in CustomizeMouseMove and CustomizeMouseRelease.
bool WatchRowsResize(QEvent& event) {
  switch (event.type()) {
    case QEvent::KeyPress:
      if (static_cast<QKeyEvent&>(event).key() != Qt::Key_Escape) return false;
      EndRowsResize(false);
      return true;
    case QEvent::ApplicationDeactivate:
    case QEvent::ContextMenu:
      EndRowsResize(false);
      return false;
    default:
      return false;
  }
}

void StartRowsResize(TCommandBar& bar, QPoint at) {
  const int u = CommandBarMetrics().twoPixels;
  auto resize = std::make_unique<TBarResize>();
  resize->bar = &bar;
  // The distance from the pointer to the line, added back at each move so that the line does not
  // jump at the press. With height 200, u = 2 and a press at 199 it is -1, which puts the line at
  // 198.
  bar.resizeOffset = bar.height() - u - at.y();
  // Has to be set before PlaceResizeLine, which reads it.
  bar.resizeLine = BarScreenTop(bar) + bar.height() - u;
  bar.resizing = true;
  resize->line = new TResizeLineOverlay(bar.window());
  PlaceResizeLine(*resize);
  bar.grabMouse();
  resize->watch = new TCustomizeInputWatch(WatchRowsResize);
  CustomizeDrag().resize = std::move(resize);
}

void MoveRowsResize(TCommandBar& bar, QPoint at) {
  TBarResize* resize = CustomizeDrag().resize.get();
  if (!resize || resize->bar.data() != &bar) return;
  const TCommandBarMetrics& m = CommandBarMetrics();
  const int top = BarScreenTop(bar);
  // Both extents are measured from the bar's top, so the comparison is in whole rows and the line
  // moves only when their number changes.
  const std::int32_t oldRows = RowsForExtent(bar.resizeLine - top);
  const std::int32_t newRows = RowsForExtent(at.y() + bar.resizeOffset);
  if (oldRows == newRows) return;
  bar.resizeLine = top + m.margin + newRows * (m.buttonSize + m.margin) - m.twoPixels;
  PlaceResizeLine(*resize);
}

// ---- Borders of the customised bar ----

void PaintCustomizeBorders(const TCommandBar& bar, QPainter& painter) {
  const TCommandBarMetrics& m = CommandBarMetrics();
  const int w = m.oneAndHalfPixels;
  const QRect r = bar.rect();
  const bool side = CustomizedBarAtSide(bar);
  const bool top = bar.placement == TBarPlacement::kTop;
  const bool help = bar.barIndex == kHelpToolbar;
  if (bar.isExtensionBar && side) {
    painter.setPen(platform::ToQColor(m.barColor));
    painter.setBrush(Qt::NoBrush);
    // Reduced by one because drawRect with a one-pixel pen reaches a pixel past the rectangle's
    // width and height.
    painter.drawRect(r.adjusted(0, 0, -1, -1));
  }
  if (bar.borderSides & kBarBorderLeft) {
    // The left border is red when resizeAtLeft is set, except on an extension that is not at the
    // top.
    const bool red = bar.resizeAtLeft && (!bar.isExtensionBar || top);
    painter.fillRect(QRect(r.left(), r.top(), w, r.height()), red ? kCustomizeRed : kCustomizeBlue);
  }
  // The right border is the counterpart: red when resizeAtLeft is clear, but blue for the help
  // toolbar at the top and for an extension at the side.
  const bool rightRed = !bar.resizeAtLeft && !(help && top) && !(bar.isExtensionBar && side);
  // QRect::right() is the last column inside, hence the + 1: width 100 and w = 2 give a strip
  // starting at 98.
  painter.fillRect(QRect(r.right() - w + 1, r.top(), w, r.height()),
                   rightRed ? kCustomizeRed : kCustomizeBlue);
  painter.fillRect(QRect(r.left(), r.top(), r.width(), w), kCustomizeBlue);
  if (side || bar.isExtensionBar || help) {
    // On a side bar this is red for the same bars whose bottom edge BarResizesRows lets the user
    // drag; their extensions get blue.
    const bool red = !top && !bar.isExtensionBar;
    painter.fillRect(QRect(r.left(), r.bottom() - w + 1, r.width(), w),
                     red ? kCustomizeRed : kCustomizeBlue);
  }
}

}  // namespace

// ---- The mode ----

IToolbarCustomizing* InstallToolbarCustomizing(IToolbarCustomizing* mode) {
  TCustomizeDragState& state = CustomizeDrag();
  // The previous mode is handed back so that the caller can reinstall it. The mode is not owned
  // and the lambda below keeps its pointer, so it must be uninstalled before it is destroyed.
  IToolbarCustomizing* previous = std::exchange(state.mode, mode);
  if (mode) {
    CommandBarServices().customizedBar = [mode] { return mode->SelectedBar(); };
  } else {
    CommandBarServices().customizedBar = {};
  }
  return previous;
}

IToolbarCustomizing* ToolbarCustomizing() { return CustomizeDrag().mode; }

bool BarIsCustomized(const TCommandBar& bar) {
  const IToolbarCustomizing* mode = CustomizeDrag().mode;
  // The bar is matched by index and not by address, so another bar object with the same index
  // counts as customised too.
  return mode && bar.customizable && CustomizingToolbars() && bar.barIndex == mode->SelectedBar();
}

bool BarItemsDraggable(const TCommandBar& bar) {
  const IToolbarCustomizing* mode = CustomizeDrag().mode;
  if (!mode || !CustomizingToolbars()) return false;
  // The bar of available commands is matched by address; its icons can be dragged although it is
  // not the customised bar.
  return &bar == mode->AvailableCommands() || BarIsCustomized(bar);
}

// ---- Where a drop goes ----

TDropTarget DropTargetAt(const TCommandBar& bar, QPoint at) {
  if (!bar.rect().contains(at)) return {};
  const TCommandBarMetrics& m = CommandBarMetrics();
  const int pitch = m.buttonSize + m.margin;
  // The row under the pointer, kept within the existing ones: with margin 3 and pitch 25, y = 60
  // gives 57 / 25 = 2. A point in the margins goes to the nearest row, and a bar without rows
  // counts as having one.
  const std::int32_t row =
      std::clamp<std::int32_t>((at.y() - m.margin) / pitch, 0, std::max(0, bar.rowCount - 1));
  const int top = m.margin + row * pitch;
  // This stands if the row holds no item: the end of the list, marked at the row's left edge.
  TDropTarget target{kDropAtEnd, QPoint(m.margin, top)};

  const std::vector<TBarItem>& items = bar.Items();
  int best = std::numeric_limits<int>::max();
  // From the last item to the first: of two items equally near, the later
  // one gives the place.
  for (std::size_t k = items.size(); k-- > 0;) {
    const TBarItem& item = items[k];
    QRect r;
    if (const TCommandBarButton* button = item.button) {
      // An arrow part is not a target of its own; its width is added to its button's rectangle
      // below.
      if (button->isArrowPart || !button->visible) continue;
      r = button->bounds;
      if (button->partner) r.setRight(r.right() + m.arrowWidth);
    } else {
      r = item.box->geometry();
    }
    // An item belongs to the row that contains its vertical centre, so a box need not be exactly
    // as high as a button.
    const int centre = r.top() + r.height() / 2;
    if (centre < top || centre >= top + m.buttonSize) continue;
    const int left = r.left(), right = r.left() + r.width();
    const int distance = at.x() >= left && at.x() <= right
                             ? 0
                             : std::min(std::abs(at.x() - left), std::abs(at.x() - right));
    // With >= a tie keeps the item found earlier in this backward loop. A pointer inside an item
    // gives distance 0, which nothing can beat.
    if (distance >= best) continue;
    best = distance;
    // In the left half the drop goes before the item, otherwise after it; the exact middle counts
    // as after.
    if (std::abs(at.x() - left) < std::abs(at.x() - right)) {
      target = {ListIndexOf(item), QPoint(left - m.margin / 2, top)};
    } else {
      std::size_t next = k + 1;
      // The place after a button is also after its arrow part, which must not be split from it.
      if (next < items.size() && items[next].button && items[next].button->isArrowPart) ++next;
      target = {next < items.size() ? ListIndexOf(items[next]) : kDropAtEnd,
                QPoint(right + m.margin / 2, top)};
    }
  }
  const TCommandBar* extension = bar.ExtensionBar();
  // The bar's list goes on in its extension, so the end of the visible bar is really the place
  // before the extension's first item.
  if (target.index == kDropAtEnd && bar.expandable && extension && !extension->Items().empty())
    target.index = ListIndexOf(extension->Items().front());
  return target;
}

// ---- The edits ----

std::vector<std::int32_t>& EditableToolbarList(TToolbarSettings& settings, int bar) {
  if (bar < 0 || bar >= kSetToolbarCount) throw EInternalError("no toolbar of that index");
  auto& list = settings.userLists[static_cast<std::size_t>(bar)];
  // An empty entry means that the built-in list is in use. The first edit copies it, and the edit
  // then works on the copy. The flag for changed settings is left to the callers.
  if (!list) {
    const auto builtin = BuiltinToolbarButtons(settings.setNumber, bar);
    list.emplace(builtin.begin(), builtin.end());
  }
  return *list;
}

void DropCommandOnBar(TToolbarSettings& settings, int bar, std::int32_t command,
                      std::int32_t index) {
  std::vector<std::int32_t>& list = EditableToolbarList(settings, bar);
  // An index outside the list appends.
  const auto at = index < 0 || index >= static_cast<std::int32_t>(list.size())
                      ? list.end()
                      : list.begin() + index;
  list.insert(at, command);
  std::int32_t& width = settings.userWidths[static_cast<std::size_t>(bar)];
  // A stored width of 0 means that none was set by the user, so the built-in one is compared
  // instead.
  const std::int32_t stored = width != 0 ? width : BuiltinToolbarWidth(settings, bar);
  // Computed after the insertion, so that the new command is included. The width only ever grows
  // here, which keeps a wider setting of the user's.
  const std::int32_t needed = DefaultToolbarWidth(settings, bar, ToolbarScreen());
  if (stored < needed) width = needed;
  settings.changed = true;
}

bool MoveBarItem(TToolbarSettings& settings, int bar, std::int32_t command, std::int32_t from,
                 std::int32_t to) {
  std::vector<std::int32_t>& list = EditableToolbarList(settings, bar);
  const auto size = static_cast<std::int32_t>(list.size());
  // Refuses a stale drag: the list may have changed since the icon was picked up.
  if (from < 0 || from >= size || list[static_cast<std::size_t>(from)] != command) return false;
  // The destination counts positions in the list as it was before the removal, limited to its
  // ends.
  const std::int32_t d = to == kDropAtEnd || to > size ? size : std::max(0, to);
  list.erase(list.begin() + from);
  // Removing an earlier entry moves the destination down by one. In A B C D, moving 1 to 3 gives A
  // C B D, while moving 3 to 1 needs no correction and gives A D B C.
  list.insert(list.begin() + (from < d ? d - 1 : d), command);
  settings.changed = true;
  return true;
}

// Uses the same check for a stale index as MoveBarItem. The stored width is not reduced.
bool RemoveBarItem(TToolbarSettings& settings, int bar, std::int32_t command, std::int32_t at) {
  std::vector<std::int32_t>& list = EditableToolbarList(settings, bar);
  if (at < 0 || at >= static_cast<std::int32_t>(list.size()) ||
      list[static_cast<std::size_t>(at)] != command)
    return false;
  list.erase(list.begin() + at);
  settings.changed = true;
  return true;
}

// ---- The drag ----

bool StartBarItemDrag(TCommandBar& bar, const TBarItem& item, QPoint pressedAt) {
  if (!BarItemsDraggable(bar) || (!item.button && !item.box)) return false;
  TCustomizeDragState& state = CustomizeDrag();
  // A press during a running drag is reported as handled but starts no second one.
  if (state.drag) return true;
  auto drag = std::make_unique<TCommandBarDragControlObject>();
  drag->sourceBar = &bar;
  drag->source = item;
  // An arrow part drags its button.
  if (item.button && item.button->isArrowPart && item.button->partner)
    drag->source = {item.button->partner, nullptr};
  drag->command = item.Command();
  drag->listIndex = ListIndexOf(item);
  // The mode is known to be set, because BarItemsDraggable returns false without one.
  drag->fromList = &bar == state.mode->AvailableCommands();
  if (item.box) {
    drag->sourceBox = item.box;
    // The palette has to be saved before MarkDragSource changes it.
    drag->boxPalette = item.box->palette();
  }
  MarkDragSource(*drag, true);
  bar.EndHintTracking();
  bar.grabMouse();
  // Pushed once, before the first BarDragMove, which only replaces the cursor on top of the stack.
  QApplication::setOverrideCursor(PointerCursor(drag->cursor));
  drag->watch = new TCustomizeInputWatch(WatchBarDrag);
  // The reference stays valid after the move below, since only the owning pointer changes hands.
  TCommandBarDragControlObject& started = *drag;
  state.drag = std::move(drag);
  // Run at once so that the mark and cursor are right before the mouse first moves.
  BarDragMove(started, pressedAt);
  return true;
}

bool BarDragActive() { return CustomizeDrag().drag != nullptr; }

int BarDragCursor() {
  const TCommandBarDragControlObject* drag = CustomizeDrag().drag.get();
  return drag ? drag->cursor : 0;
}

QRect BarDropMark(const TCommandBar& bar) {
  const TCommandBarDragControlObject* drag = CustomizeDrag().drag.get();
  // An empty rectangle for the other bars makes PaintCustomizeOverlay draw no mark on them.
  return drag && drag->markBar.data() == &bar ? drag->mark : QRect();
}

// ---- Hooks ----

bool CustomizeMousePress(TCommandBar& bar, QMouseEvent& event) {
  if (event.button() != Qt::LeftButton) return false;
  const QPoint at = event.position().toPoint();
  // The strip is tested before the icons, so a press on the bottom edge resizes even where a
  // button reaches into it.
  if (BarResizesRows(bar) && RowsResizeStrip(bar).contains(at)) {
    StartRowsResize(bar, at);
    return true;
  }
  if (!BarItemsDraggable(bar)) return false;
  TCommandBarButton* button = bar.ButtonAt(at);
  // A press beside the buttons is not consumed, so the bar can handle it as usual.
  if (!button) return false;
  return StartBarItemDrag(bar, {button, nullptr}, event.globalPosition().toPoint());
}

bool CustomizeMouseMove(TCommandBar& bar, QMouseEvent& event) {
  if (bar.resizing) {
    MoveRowsResize(bar, event.position().toPoint());
    return true;
  }
  // While some widget holds the mouse, as during an icon drag, the strip does not change the
  // cursor.
  if (BarResizesRows(bar) && !QWidget::mouseGrabber() &&
      RowsResizeStrip(bar).contains(event.position().toPoint())) {
    bar.setCursor(PointerCursor(kCursorResizeRows));
    return true;
  }
  // Away from the strip only a vertical resize cursor set on this bar is removed; another cursor
  // stays.
  if (bar.testAttribute(Qt::WA_SetCursor) && bar.cursor().shape() == Qt::SizeVerCursor)
    bar.unsetCursor();
  return false;
}

bool CustomizeMouseRelease(TCommandBar& bar, QMouseEvent& event) {
  if (!bar.resizing || event.button() != Qt::LeftButton) return false;
  // The left button's release is the one way a resize ends with its rows stored.
  EndRowsResize(true);
  return true;
}

bool CustomizeDoubleClick(TCommandBar& bar, QMouseEvent& event) {
  if (event.button() != Qt::LeftButton || !BarResizesRows(bar) ||
      !RowsResizeStrip(bar).contains(event.position().toPoint()))
    return false;
  // The first click of the pair has already run a resize and stored its rows, so this reset comes
  // after it and has the last word.
  RequireCustomizingMode().ResetBarWidth(bar.barIndex);
  return true;
}

bool CustomizeBoxPress(TCommandBar& bar, TCommandBarComboBox& box, QPoint pressedAt) {
  // A box takes its own mouse presses, so it has this entry to the drag instead of
  // CustomizeMousePress.
  return StartBarItemDrag(bar, {nullptr, &box}, pressedAt);
}

void PaintCustomizeOverlay(TCommandBar& bar, QPainter& painter) {
  // The borders go first, so that the drop mark inverts them too where they overlap.
  if (BarIsCustomized(bar)) PaintCustomizeBorders(bar, painter);
  const QRect mark = BarDropMark(bar);
  if (mark.isEmpty()) return;
  // Saving and restoring keeps the inverting mode from affecting whatever the caller paints next.
  painter.save();
  painter.setCompositionMode(QPainter::RasterOp_NotDestination);
  painter.fillRect(mark, Qt::black);
  painter.restore();
}

// ---- Rows at the side ----

std::int32_t RowsForExtent(std::int32_t extent) {
  const TCommandBarMetrics& m = CommandBarMetrics();
  // With margin 3 and buttons of 22, an extent of 101 gives 98 / 25 = 3.92 and so 4 rows. Tiny or
  // negative extents still give one row.
  return std::max<std::int32_t>(1, RowsRoundedQuotient(extent - m.margin, m.buttonSize + m.margin));
}

bool BarResizing(const TCommandBar& bar) { return bar.resizing; }

std::int32_t BarResizeLine(const TCommandBar& bar) { return bar.resizeLine; }

void CancelBarResize(TCommandBar& bar) {
  const TBarResize* resize = CustomizeDrag().resize.get();
  // Only a resize of this very bar is cancelled; one running on another bar goes on.
  if (resize && resize->bar.data() == &bar) EndRowsResize(false);
}

}  // namespace qm
