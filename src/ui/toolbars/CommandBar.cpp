// Building a command bar from a list of command numbers, the state refresh
// of its items, the mouse on its buttons and the pressing of an item by its
// command number.
#include "ui/toolbars/CommandBar.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QToolTip>

#include <algorithm>
#include <string>
#include <utility>

#include "core/Errors.h"
#include "core/ProgramState.h"
#include "core/TextLocalization.h"
#include "document/Document.h"
#include "document/Operations.h"
#include "ui/commands/CharacterFormatCommands.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandEnabling.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/ToolbarSets.h"
#include "ui/commands/ViewCommands.h"
#include "ui/toolbars/CommandBarPainting.h"
#include "ui/toolbars/ToolbarBoxes.h"
#include "ui/toolbars/ToolbarCustomizeDrag.h"
#include "ui/toolbars/ToolbarGlyphs.h"

namespace qm {

namespace {

// Fills a bar with buttons and boxes from a list of command numbers, keeps their state current,
// and turns mouse actions or a command number into a run command or an opened menu.
// BuildCommandBar lays out row after row and calls itself on the inner extension bar for what is
// left over. The mouse handlers follow one hot and one pressed button; Click and PopupButtonMenu
// serve both them and InvokeBarCommand. A command or menu may rebuild the bar and free its
// buttons, so code that goes on using a button afterwards compares generation_ first.
constexpr std::int32_t kBarCmdUndo = 3840;
constexpr std::int32_t kBarCmdRedo = 3860;
constexpr std::int32_t kBarCmdAddToFavorites = 1260;
// Both ends belong to the range; UpdateButtonStates skips boxes whose command lies outside it.
constexpr std::int32_t kFirstBoxNumber = 200000;
constexpr std::int32_t kLastBoxNumber = 300000;
constexpr int kDocumentBarIndex = 31;

constexpr std::int32_t kMenuButtonCommands[] = {4040,  8127,  9235,  12150, 15001, 15049, 15640,
                                                15670, 15810, 15940, 15950, 16170, 16180};
// Each of these is in kMenuButtonCommands too. InvokeBarCommand opens the menu for them, while the
// other menu buttons, such as 12150, are clicked.
constexpr std::int32_t kOwnMenuCommands[] = {4040, 8127, 9235, 15640, 15940, 15950, 16170};

bool BarCommandIn(std::span<const std::int32_t> table, std::int32_t command) {
  return std::find(table.begin(), table.end(), command) != table.end();
}

// The caption a bar item shows as its hint: with the first hot key in the
// brief-tooltip mode.
std::string BarItemCaption(const TCommandBar& bar, std::int32_t command) {
  return GetCommandManager().GetCaption(command, bar.tooltipMode == 0 ? std::uint32_t{kCaptionWithHotKey} : 0u);
}

// A box's hint tracking follows the mouse into and out of it (unless a menu
// or its list is showing), and a box on a customisable bar makes its bar the
// one customised when it gains the focus.
class TBarBoxWatcher : public QObject {
 public:
  // The box is the QObject parent, so the watcher is deleted with it. It can outlive the box's
  // place in the bar, because ClearItems deletes boxes later; bar_ is used only after the parent
  // check in eventFilter.
  TBarBoxWatcher(TCommandBar& bar, TCommandBarComboBox& box)
      : QObject(&box), bar_(bar), box_(box) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // A box taken out of its bar by a rebuild no longer tells it anything.
    if (box_.parentWidget() != &bar_) return QObject::eventFilter(watched, event);
    switch (event->type()) {
      case QEvent::Enter:
        if (!MenuOrDropDownActive() && !box_.DroppedDown()) bar_.StartHintTracking({nullptr, &box_});
        break;
      case QEvent::Leave:
        bar_.EndHintTracking();
        break;
      case QEvent::FocusIn:
        if (bar_.customizable) CommandContext().SelectBarForCustomizing(bar_.barIndex);
        break;
      case QEvent::MouseButtonPress: {
        // On a bar being customised a press drags the box instead of opening it.
        const auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() == Qt::LeftButton &&
            CustomizeBoxPress(bar_, box_, press->globalPosition().toPoint()))
          return true;
        break;
      }
      default:
        break;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  TCommandBar& bar_;
  TCommandBarComboBox& box_;
};

// The operation that Undo (or Redo) would undo now, after a blank; empty
// when there is none.
std::string UndoOperationSuffix(bool undo) {
  TDoc* target = CommandTargetDoc();
  if (!target) return {};
  // UndoIndex is the entry Undo takes next, and Redo takes the one after it. With three entries
  // and UndoIndex 1, Undo names entry 1 and Redo entry 2; at 2, Redo would need entry 3 and gets
  // no suffix; at -1, Undo gets none.
  const std::int32_t at = target->UndoIndex + (undo ? 0 : 1);
  if (at < 0 || at >= static_cast<std::int32_t>(target->UndoList.size())) return {};
  return " " + OperationName(target->UndoList[static_cast<std::size_t>(at)]->Kind);
}

TCommandBarComboBox* FocusedBarBox() {
  QWidget* focus = QApplication::focusWidget();
  // The focus may be on a child widget inside the box, so the parents are searched as well.
  for (QWidget* widget = focus; widget; widget = widget->parentWidget()) {
    if (auto* box = dynamic_cast<TCommandBarComboBox*>(widget)) return box;
  }
  return nullptr;
}

}  // namespace

// ---- Services ----

TCommandBarServices& CommandBarServices() { return ProgramState().Part<TCommandBarServices>(); }

std::uint32_t CommandBarClock() {
  return CommandBarServices().clock.Call().value_or(CommandTickNow());
}

bool CustomizingToolbars() { return CommandContext().CustomizeToolbarsOpen(); }

bool IsMenuButtonCommand(std::int32_t command) {
  return BarCommandIn(kMenuButtonCommands, command);
}

bool CommandOpensOwnMenu(std::int32_t command) { return BarCommandIn(kOwnMenuCommands, command); }

// ---- Buttons ----

TCommandBarButton::TCommandBarButton(TCommandBar& bar, std::int32_t command)
    : tag(command),
      imageId(command),
      glyphWidth(CommandBarMetrics().glyphSize),
      glyphHeight(CommandBarMetrics().glyphSize),
      bar_(&bar) {}

void TCommandBarButton::SetDown(std::uint8_t newState) {
  if (state == newState) return;
  state = newState;
  Invalidate();
}

void TCommandBarButton::Invalidate() { bar_->update(bounds); }

std::int32_t ListIndexOf(const TBarItem& item) {
  if (item.button) return item.button->listIndex;
  return ListIndexOf(item.box);
}

// ---- The bar ----

TCommandBar::TCommandBar(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  // Qt does not erase the background of such a widget, so painting has to cover the whole exposed
  // area itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // The timer runs only while Tracking() holds; TrackingChanged starts and stops it.
  timer_.setInterval(50);
  QObject::connect(&timer_, &QTimer::timeout, this, [this] { TimerTick(); });
}

// The boxes go while the bar is still whole: their watchers call on it.
TCommandBar::~TCommandBar() {
  // Deleting a box also removes it from the bar's children, so QWidget's destructor does not
  // delete it a second time.
  for (const TBarItem& item : items_) delete item.box;
  items_.clear();
}

TCommandBarButton* TCommandBar::ButtonAt(QPoint point) const {
  for (const auto& button : buttons_) {
    // A row break mark has a button outside customising too, but it is hidden then and must not
    // catch the mouse.
    if (button->visible && button->bounds.contains(point)) return button.get();
  }
  return nullptr;
}

void TCommandBar::ClearItems() {
  // Mouse and menu code keeps plain button pointers while a command runs. The changed count tells
  // it that those buttons are gone.
  ++generation_;
  hotButton_ = nullptr;
  pressedButton_ = nullptr;
  // A rebuild may come from a box's own handler (a command it ran), so a
  // box leaves the bar now and is deleted once its event has returned.
  for (const TBarItem& item : items_) {
    if (!item.box) continue;
    item.box->hide();
    item.box->setParent(nullptr);
    item.box->deleteLater();
  }
  items_.clear();
  buttons_.clear();
}

void TCommandBar::StartHintTracking(TBarItem item) {
  // The hint fields are written on the bar that TrackingBar() gives, and it is that bar's timer
  // which starts or stops.
  TCommandBar& bar = TrackingBar();
  bar.hintControl = item;
  bar.hintCommand = item.Command();
  // Zero means that no hint is tracked, so a clock that reads 0 is stored as 1.
  bar.hintStart = std::max<std::uint32_t>(1, CommandBarClock());
  bar.TrackingChanged();
}

void TCommandBar::EndHintTracking() {
  TCommandBar& bar = TrackingBar();
  bar.hintControl = {};
  bar.hintCommand = 0;
  bar.hintStart = 0;
  bar.TrackingChanged();
}

bool TCommandBar::Tracking() const {
  return hintStart != 0 || hoverStart != 0 || leaveStart != 0 || droppedDown ||
         CommandBarServices().tooltipShown.Call(*this).value_or(false);
}

void TCommandBar::TrackingChanged() {
  // Starting a running QTimer begins its interval anew, so a timer already in the right state is
  // left alone; otherwise frequent mouse moves would keep putting off the tick.
  if (Tracking() == timer_.isActive()) return;
  if (Tracking()) {
    timer_.start();
  } else {
    timer_.stop();
  }
}

void TCommandBar::TimerTick() {
  CommandBarServices().timerTick.Call(*this, CommandBarClock());
  // The service may have ended the last reason to track, so the timer is reconsidered after the
  // call.
  TrackingChanged();
}

// ---- Building ----

void BuildCommandBar(TCommandBar& bar, std::span<const std::int32_t> list, std::size_t start,
                     std::uint32_t flags, int barIndex, std::int32_t maxRows, std::int32_t width) {
  const TCommandBarMetrics& m = CommandBarMetrics();
  const int button = m.buttonSize, margin = m.margin, arrow = m.arrowWidth;
  const TCommandBarServices& services = CommandBarServices();
  const TToolbarSettings& settings = ActiveToolbarSettings();

  // This comes before ClearItems because hintControl points at an item that is about to go.
  bar.EndHintTracking();
  bar.ClearItems();
  bar.barIndex = barIndex;
  const bool customizing = CustomizingToolbars();
  const bool plain = (flags & kBuildPlainList) != 0;
  const bool compact = (flags & kBuildCompact) != 0;
  const bool draggable =
      plain || (bar.customizable && customizing &&
                services.customizedBar.Call().value_or(-1) == barIndex);
  // Plain boxes show just their caption as a single entry: they are neither filled from the
  // document nor attached to their command.
  const bool plainBoxes = plain || (customizing && bar.customizable);
  const bool side = bar.placement == TBarPlacement::kLeft || bar.placement == TBarPlacement::kRight;
  const bool nameCaption =
      settings.toolbarNames && services.hasNameCaption.Call(bar).value_or(false);
  // No row count leaves no row to fill: such a bar takes any number of rows.
  if (maxRows <= 0) maxRows = kUnlimitedRows;

  // The inner bar is made at the first build and kept for later ones, so a pointer to it stays
  // good across rebuilds.
  if (bar.expandable && !bar.extension_) {
    bar.extension_ = std::make_unique<TCommandBar>();
    bar.extension_->isExtensionBar = true;
    bar.extension_->ownerBar = &bar;
  }
  TCommandBar* extension = bar.extension_.get();
  if (extension) {
    extension->placement = bar.placement;
    extension->customizable = bar.customizable;
    extension->borderSides = side ? kBarBorderLeft | kBarBorderRight | kBarBorderTop | kBarBorderBottom
                                   : kBarBorderLeft | kBarBorderRight | kBarBorderBottom;
    // The caption window under the extension draws the bottom line of the common frame instead.
    if (nameCaption) extension->borderSides &= static_cast<std::uint8_t>(~kBarBorderBottom);
    extension->tooltipMode = bar.tooltipMode;
  }

  const int x0 = compact ? 0 : m.onePixel;
  // The distance of the first row from the bar's top: the margin for a compact or top bar, nothing
  // for the extension of a top bar, and one pixel more than the margin for a side bar that is not
  // compact.
  const int offset = compact ? margin
                             : (bar.isExtensionBar && !side ? 0 : margin) + (side ? m.onePixel : 0);
  int x = x0;
  std::int32_t row = 0;
  bool placedInRow = false;
  bool overflowed = false;
  const bool singleFixedRow = !bar.expandable && !bar.isExtensionBar && maxRows == 1;

  // A new row when the row is not the last allowed; in the last, the rest of
  // the list goes to the extension (false ends the building).
  const auto nextRow = [&](std::size_t from) {
    // Rows count from 0: with maxRows 2 the first call opens row 1, and the second hands the rest
    // to the extension. Without an extension the rest is left out.
    if (row + 1 != maxRows) {
      x = x0;
      ++row;
      placedInRow = false;
      return true;
    }
    if (extension) {
      const std::int32_t extensionWidth =
          side ? BuiltinToolbarWidth(settings, barIndex) : width;
      // The whole list goes along with a start position instead of a cut-off tail, so listIndex of
      // the extension's items still refers to the full list.
      BuildCommandBar(*extension, list, from, 0, barIndex, kUnlimitedRows, extensionWidth);
      if (side) {
        // The extension of a side bar was laid out at the built-in toolbar width. It is now
        // narrowed to its widest row, yet not below what the bar's name needs, and it is not
        // widened here.
        int right = 0;
        for (const TBarItem& item : extension->items_) {
          const QRect r = item.button ? item.button->bounds : item.box->geometry();
          right = std::max(right, r.x() + r.width());
        }
        int narrowest = right + m.onePixel + margin;
        if (nameCaption) {
          narrowest = std::max(narrowest, QFontMetrics(extension->font()).horizontalAdvance(
                                              QString::fromStdString(UiText(ToolbarNameText(barIndex)))) +
                                              button);
        }
        if (narrowest < extension->width()) extension->resize(narrowest, extension->height());
      }
      overflowed = true;
    }
    return false;
  };

  std::size_t i = start;
  while (i < list.size()) {
    const std::int32_t command = list[i];
    // A zero ends the list before its size does.
    if (command == 0) break;
    if (command == -2) {
      // The break is used up before nextRow, so an extension starts with the command after it and
      // not with an empty row.
      ++i;
      // A row break on the one row of a fixed bar is passed over: every item
      // of such a bar stays on its row.
      if (row + 1 == maxRows && singleFixedRow) continue;
      if (!nextRow(i)) break;
      continue;
    }
    const bool hasArrow = !plain && HasDropDownArrow(command);
    const TToolbarBoxInfo* boxInfo = FindToolbarBox(command);
    const std::string caption = BarItemCaption(bar, command);
    int itemWidth;
    if (command == kToolbarSeparator) {
      itemWidth = arrow;
    } else if (boxInfo) {
      itemWidth = plain ? QFontMetrics(bar.font()).horizontalAdvance(QString::fromStdString(
                              GetCommandManager().GetCaption(command))) +
                              ToolbarScreen().scrollBarWidth + Scaled(10)
                        : CustomButtonWidth(settings, barIndex, command, ToolbarScreen());
    } else {
      // The arrow is a button of its own, but its width is counted here so that both parts stay in
      // the same row.
      itemWidth = button + (hasArrow ? arrow : 0);
    }
    const int boxWidth = itemWidth;
    itemWidth += 2 * margin;
    // The first item of a row fits whatever its width. Otherwise an item wider than the bar would
    // be sent on to a new row again and again, and the loop would not end. A row break mark may
    // also stick out, since UpdateButtonStates clips it.
    const bool fits = x == x0 || x + itemWidth <= width - x0 || singleFixedRow ||
                      (command == kToolbarRowBreak && bar.customizable);
    if (!fits) {
      if (!nextRow(i)) break;
      continue;  // retried on the new row
    }

    // With a button size of 24, a margin of 2 and an offset of 2, the rows start at 2, 28 and 54.
    const int top = row * (button + margin) + offset;
    const int left = x + margin;
    if (boxInfo) {
      auto* box = new TCommandBarComboBox(command, static_cast<std::int32_t>(i), &bar, plainBoxes);
      ApplyGUIColors(*box);
      box->setToolTip(QString::fromStdString(caption));
      if (plainBoxes) {
        box->addItem(QString::fromStdString(GetCommandManager().GetCaption(command)));
        box->setCurrentIndex(0);
      } else {
        box->onDropDown = [&bar](TAdvComboBox&) { bar.EndHintTracking(); };
        FillToolbarBox(*box, CommandContext().ActiveDocument());
        AttachToolbarBox(*box, settings.showPreviews && !customizing, button);
      }
      box->installEventFilter(new TBarBoxWatcher(bar, *box));
      const int height = box->sizeHint().height();
      // The box is centred on the button height: a box 20 high beside buttons of 24 stands 2
      // pixels lower than they do.
      box->setGeometry(left, top + (button - height) / 2, boxWidth, height);
      box->show();
      bar.items_.push_back({nullptr, box});
    } else {
      auto item = std::make_unique<TCommandBarButton>(bar, command);
      TCommandBarButton& b = *item;
      const bool separator = command == kToolbarSeparator;
      b.bounds = QRect(left, top, separator ? arrow : button, button);
      if (separator) b.glyphWidth = m.arrowGlyphWidth;
      b.homeLeft = left;
      b.listIndex = static_cast<std::int32_t>(i);
      b.hasArrow = hasArrow;
      b.menuButton = IsMenuButtonCommand(command);
      b.hint = separator && !customizing ? std::string() : caption;
      b.draggable = draggable;
      // Hiding the mark leaves no gap between items, as a new row begins straight after it.
      if (command == kToolbarRowBreak) b.visible = customizing;
      // items_ keeps the display order with plain pointers, while buttons_ owns the buttons.
      // Moving the unique_ptr does not move the button, so &b stays valid.
      bar.items_.push_back({&b, nullptr});
      bar.buttons_.push_back(std::move(item));
      if (hasArrow) {
        // The arrow shares the command number and list index of its main button, so a search by
        // command must check isArrowPart. The partner links let one half repaint the other when a
        // menu opens or closes.
        auto part = std::make_unique<TCommandBarButton>(bar, command);
        part->bounds = QRect(left + button, top, arrow, button);
        part->homeLeft = left + button;
        part->imageId = kArrowPartImage;
        part->glyphWidth = m.arrowGlyphWidth;
        part->isArrowPart = true;
        part->menuButton = true;
        part->listIndex = b.listIndex;
        part->draggable = draggable;
        part->hint = b.hint;
        part->partner = &b;
        b.partner = part.get();
        bar.items_.push_back({part.get(), nullptr});
        bar.buttons_.push_back(std::move(part));
      }
    }
    placedInRow = true;
    // Neighbours share one margin. With buttons of 24, a margin of 2 and x at 1, the first button
    // covers 3 to 26, x becomes 27 and the next one starts at 29.
    x += itemWidth - margin;
    ++i;
    if (command == kToolbarRowBreak && !nextRow(i)) break;
  }

  // Everything fitted, so the extension's items from an earlier build are cleared by building it
  // from the end of the list. The overflowed flag keeps this from wiping what nextRow has just
  // placed there; bar 31 is left as it is.
  if (!overflowed && extension && !extension->items_.empty() && barIndex != kDocumentBarIndex) {
    BuildCommandBar(*extension, list, list.size(), 0, barIndex, kUnlimitedRows, width);
  }
  // A row that was opened but got no item is not counted: a list that ends in a row break after
  // one row gives 1.
  bar.rowCount = row + (placedInRow ? 1 : 0);

  if ((flags & kBuildKeepSize) == 0) {
    // A bar with a fixed number of rows keeps its full height even when fewer are used. With
    // maxRows 2, buttons of 24 and a margin of 2, a top bar is 2 * 26 + 2 = 54 high, without the
    // pixel added for auto-hiding.
    const std::int32_t rows =
        bar.isExtensionBar || maxRows == kUnlimitedRows ? bar.rowCount : maxRows;
    int height = rows * (button + margin);
    if (compact) {
      height += margin;
    } else if (rows > 0) {
      if (side) {
        height += m.twoPixels + margin;
      } else {
        height += margin;
        if (bar.isExtensionBar || services.toolbarsAutoHide.Call().value_or(false))
          height += m.onePixel;
      }
    }
    bar.resize(width, height);
  }
  bar.update();
}

// ---- State refresh ----

void TCommandBar::UpdateButtonStates() {
  const bool customizing = CustomizingToolbars();
  const TCommandBarMetrics& m = CommandBarMetrics();
  for (const TBarItem& item : items_) {
    const std::int32_t command = item.Command();
    // While customising, each item shows as enabled and unchecked, so that it can be picked up
    // whatever the document allows.
    const bool enabled = customizing || IsCommandEnabled(command);
    if (TCommandBarButton* b = item.button) {
      bool shownEnabled = enabled;
      std::uint8_t state = 0;
      if (!customizing) {
        if (b->isArrowPart) {
          // The arrow has no check state of its own; it keeps what it has, and the comparison
          // below then sees no change.
          state = b->state;
          if (command == kBarCmdAddToFavorites) shownEnabled = true;
        } else {
          const std::uint8_t check = GetCheckState(command);
          // Check values other than 1 and 2 are shown as not pressed.
          state = check == 1 || check == 2 ? check : 0;
        }
        // A menu that nobody can build would only report an error when
        // clicked: until the toolbars' menus are installed it shows disabled.
        if (b->menuButton && !b->dropMenu && !CommandBarServices().menuOf.Present())
          shownEnabled = false;
      }
      if (shownEnabled != b->enabled || state != b->state) {
        b->enabled = shownEnabled;
        b->state = state;
        b->Invalidate();
      }
      if ((command == kBarCmdUndo || command == kBarCmdRedo) && !b->isArrowPart) {
        // The caption is fetched afresh each time, because appending to the old hint would pile up
        // operation names.
        b->hint = BarItemCaption(*this, command);
        if (enabled && !customizing) b->hint += UndoOperationSuffix(command == kBarCmdUndo);
      }
      if (command == kToolbarRowBreak) {
        const bool wasVisible = b->visible;
        b->visible = customizing;
        // The mark ends 3 pixels before the bar's right edge. In a bar 200 wide with the mark at
        // 185, the width is 12; where no room is left it is 0.
        const int wide = std::max(0, std::min(m.buttonSize, width() - b->bounds.left() - 3));
        b->bounds.setWidth(wide);
        if (wasVisible != b->visible) update();
      }
    } else if (TCommandBarComboBox* box = item.box) {
      if (command < kFirstBoxNumber || command > kLastBoxNumber) continue;
      box->setEnabled(enabled);
      if (!customizing) RefreshToolbarBox(*box, CommandTargetDoc());
    }
  }
  if (extension_) extension_->UpdateButtonStates();
}

void UpdateCommandBarStates(ICommandBand& band) {
  for (TCommandBar* bar : band.VisibleBars()) bar->UpdateButtonStates();
  // Cleared last, after the visible bars have been brought up to date.
  band.ClearPendingUpdate();
}

// ---- The mouse ----

bool MenuOrDropDownActive() {
  // While any of these is open, ButtonMouseEnter and ButtonMouseLeave do nothing, so the highlight
  // stays where it was although the mouse moves over other buttons.
  if (QApplication::activePopupWidget()) return true;
  if (CommandBarServices().paletteVisible.Call().value_or(false)) return true;
  if (const TCommandBarComboBox* box = FocusedBarBox(); box && box->DroppedDown()) return true;
  return dynamic_cast<QMenuBar*>(QApplication::focusWidget()) != nullptr;
}

void TCommandBar::ButtonMouseEnter(TCommandBarButton& button) {
  if (MenuOrDropDownActive()) return;
  // Leaving a button is ignored while a menu is open, so an earlier button may still be marked hot
  // here.
  if (hotButton_ && hotButton_ != &button) {
    hotButton_->hot = false;
    hotButton_->Invalidate();
  }
  hotButton_ = &button;
  button.hot = true;
  if (!button.isArrowPart) StartHintTracking({&button, nullptr});
  button.Invalidate();
}

void TCommandBar::ButtonMouseLeave(TCommandBarButton& button) {
  if (MenuOrDropDownActive()) return;
  button.hot = false;
  if (hotButton_ == &button) hotButton_ = nullptr;
  EndHintTracking();
  button.Invalidate();
}

// While the toolbars are customised, presses on a customised bar drag its
// items or its bottom edge; those drags take the mouse until they end.
void TCommandBar::mouseMoveEvent(QMouseEvent* event) {
  if (CustomizeMouseMove(*this, *event)) return;
  TCommandBarButton* under = ButtonAt(event->position().toPoint());
  if (under != hotButton_) {
    if (hotButton_) ButtonMouseLeave(*hotButton_);
    if (under) ButtonMouseEnter(*under);
  }
  QWidget::mouseMoveEvent(event);
}

void TCommandBar::leaveEvent(QEvent* event) {
  if (hotButton_) ButtonMouseLeave(*hotButton_);
  QWidget::leaveEvent(event);
}

void TCommandBar::mousePressEvent(QMouseEvent* event) {
  QWidget::mousePressEvent(event);
  if (CustomizeMousePress(*this, *event)) return;
  TCommandBarButton* b = ButtonAt(event->position().toPoint());
  if (!b) return;
  if (event->button() == Qt::LeftButton) {
    b->pressed = true;
    // The button is remembered until the release, which decides by its position whether this was a
    // click.
    pressedButton_ = b;
  }
  b->Invalidate();
  EndHintTracking();
}

// The second press of a double click sets no press, so its release clicks
// nothing.
void TCommandBar::mouseDoubleClickEvent(QMouseEvent* event) {
  QWidget::mousePressEvent(event);
  CustomizeDoubleClick(*this, *event);
}

void TCommandBar::Click(TCommandBarButton& button) {
  const bool wasInClick = inClick_;
  inClick_ = true;
  menuShownInClick_ = false;
  // Puts the flag back on each way out, also when the command throws. The former value is kept
  // because a click may run inside another.
  struct TRestore {
    bool& flag;
    bool value;
    ~TRestore() { flag = value; }
  } restore{inClick_, wasInClick};
  // A handler that returns true has dealt with the click, and the command manager does not see it.
  if (onButtonClick && onButtonClick(button)) return;
  // A bar that is not customisable passes -1 instead of its index.
  GetCommandManager().ItemClick({button.tag, true, customizable ? barIndex : -1});
}

void TCommandBar::mouseReleaseEvent(QMouseEvent* event) {
  QWidget::mouseReleaseEvent(event);
  if (CustomizeMouseRelease(*this, *event)) return;
  TCommandBarButton* b = pressedButton_;
  // Forgotten before the command runs, so that a nested mouse event does not find the old press.
  pressedButton_ = nullptr;
  if (!b || event->button() != Qt::LeftButton) return;
  // Worked out before the click, since the button may no longer exist after it.
  const bool inside = b->bounds.contains(event->position().toPoint());
  const std::uint64_t generation = generation_;
  // The click comes first; its command may rebuild the bar.
  if (b->pressed && inside && !b->isArrowPart) {
    Click(*b);
    // The bar was rebuilt and b has been freed, so nothing below may touch it.
    if (generation != generation_) return;
  }
  b->Invalidate();
  const bool hasMenu = b->menuButton || b->dropMenu;
  if (b->pressed && hasMenu && inside) {
    b->pressed = false;
    if (CustomizingToolbars()) {
      GetCommandManager().ItemClick({b->tag, true, customizable ? barIndex : -1});
    } else if (!menuShownInClick_) {
      // An open box list would make ButtonMouseEnter below return at once, so it is closed first.
      if (TCommandBarComboBox* box = FocusedBarBox()) box->hidePopup();
      QToolTip::hideText();
      ButtonMouseEnter(*b);
      PopupButtonMenu(*b);
    }
    menuShownInClick_ = false;
    // Returns without looking at b, because the command chosen in the menu may have rebuilt the
    // bar.
    return;
  }
  b->pressed = false;
  menuShownInClick_ = false;
  if (inside && QApplication::activeWindow() && !b->isArrowPart) StartHintTracking({b, nullptr});
}

void TCommandBar::PopupButtonMenu(TCommandBarButton& button) {
  // The button's own menu comes first and the service is asked only without one. If neither gives
  // a menu, an error naming the command is thrown before any state changes.
  QMenu* menu = button.dropMenu;
  if (!menu) menu = CommandBarServices().menuOf.Call(button.tag, button.isArrowPart).value_or(nullptr);
  if (!menu) {
    throw EInternalError("no menu answers for the toolbar button of command " +
                         std::to_string(button.tag));
  }
  if (inClick_) menuShownInClick_ = true;
  // The menu runs its own event loop, in which a chosen command can rebuild the bar. The count is
  // therefore compared before the button is used again.
  const std::uint64_t generation = generation_;
  button.menuOpen = true;
  button.Invalidate();
  if (button.partner) button.partner->Invalidate();
  const QPoint at = mapToGlobal(QPoint(button.bounds.left(), button.bounds.top() + button.bounds.height()));
  if (!CommandBarServices().popupMenu.Call(*menu, at)) menu->exec(at);
  if (generation != generation_) return;
  button.menuOpen = false;
  button.Invalidate();
  if (button.partner) button.partner->Invalidate();
}

void TCommandBar::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  PaintCommandBar(*this, painter, event->rect());
  // Painted last, so that the customising marks lie on top of the items.
  PaintCustomizeOverlay(*this, painter);
}

// ---- Pressing an item by its number ----

bool InvokeBarCommand(ICommandBand& band, std::int32_t command) {
  if (!IsCommandEnabled(command)) return false;
  // Reached only for an enabled command, so a disabled one does not bring a hidden band out.
  if (band.AutoHidden()) {
    band.RequestShown();
    CommandContext().RequestUiUpdate();
  }
  for (TCommandBar* bar : band.VisibleBars()) {
    TBarItem found;
    bool inExtension = false;
    for (const TBarItem& item : bar->Items()) {
      // The arrow has the same command number as its main button and is passed over, so the button
      // itself gets pressed.
      if (item.Command() == command && !(item.button && item.button->isArrowPart)) {
        found = item;
        break;
      }
    }
    // The extension is searched only when the bar's own rows do not hold the command.
    if (!found.button && !found.box && bar->ExtensionBar()) {
      for (const TBarItem& item : bar->ExtensionBar()->Items()) {
        if (item.Command() == command && !(item.button && item.button->isArrowPart)) {
          found = item;
          inExtension = true;
          break;
        }
      }
    }
    if (!found.button && !found.box) continue;
    band.BringIntoView(*bar);
    // Opened before the press, because a menu is placed by the screen position of its button.
    if (inExtension) band.OpenExtension(*bar);
    if (found.box) {
      DropDownToolbarBox(*found.box);
    } else if (CommandOpensOwnMenu(command)) {
      // Bar() is the bar that holds the button, which for an item found in the extension is the
      // inner bar and not the one in the loop.
      found.button->Bar().PopupButtonMenu(*found.button);
    } else {
      found.button->Bar().Click(*found.button);
    }
    return true;
  }
  return false;
}

void InstallBarBoxOpeners(ICommandBand& band) {
  // The present set is taken, one entry replaced and the whole set put back, so the other dialogs
  // stay installed. The entry keeps a reference to the band, which must live as long as the entry
  // can be called.
  TCharacterDialogs dialogs = CharacterDialogs();
  dialogs.dropDownBox = [&band](std::int32_t box) { InvokeBarCommand(band, box); };
  SetCharacterDialogs(std::move(dialogs));
}

}  // namespace qm
