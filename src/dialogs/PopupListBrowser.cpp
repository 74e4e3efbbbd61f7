/*
 * Turns the popup's Qt events into calls on its TPopupListState, repaints from that state, and
 * hands the picked index to a callback. ShowStringListPopup closes an earlier popup and builds the
 * new one, whose constructor measures the items, restores the last place and fits the window on
 * the screen. Key, mouse, wheel and timer handlers change state_ and then call update(), so that
 * paintEvent shows the result. Choose runs the callback and closes; the destructor then saves the
 * place. The saved place and the pointer to the open popup are static, shared by successive
 * popups.
 */
#include "dialogs/PopupListBrowser.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

#include "ui/commands/PopupListHook.h"
#include "ui/windows/MainWindow.h"

namespace qm {

namespace {

// The main window's timer beat, which a held button repeats at.
constexpr int kPopupRepeatMs = 100;
// The list rectangle is 34 wider than the measured text, which is this indent on both sides, so a
// change here needs the 34s changed too.
constexpr int kPopupTextIndent = 17;
// The row height is the font's height plus 6: this gap above the text and the same below it.
constexpr int kPopupTextGap = 3;

// Outlives the popups: the destructor writes it and the next constructor reads it.
TPopupListMemory& RememberedPopupPlace() {
  static TPopupListMemory memory;
  return memory;
}

// Returns a reference to the pointer, so the constructor and destructor can assign it.
TBrowseStrListForm*& OpenPopup() {
  static TBrowseStrListForm* open = nullptr;
  return open;
}

TPopupRect PopupRectOf(const QRect& rect) {
  return {rect.left(), rect.top(), rect.width(), rect.height()};
}

QRect QRectOf(const TPopupRect& rect) { return {rect.left, rect.top, rect.width, rect.height}; }

// A point that lies on no screen is treated like no point at all: the main window's screen
// decides, then the primary one.
QScreen* PopupScreen(std::optional<TPopupPoint> at, const QWidget* mainWindow) {
  if (at) {
    if (QScreen* screen = QGuiApplication::screenAt(QPoint(at->x, at->y))) return screen;
  }
  if (mainWindow && mainWindow->screen()) return mainWindow->screen();
  return QGuiApplication::primaryScreen();
}

// Rounded up from the exact advance: eliding measures that way too, and a
// rounded-down width cuts the widest item.
int WidestItem(const QFont& font, const std::vector<std::u16string>& items) {
  const QFontMetricsF metrics(font);
  qreal widest = 0;
  for (const std::u16string& item : items) {
    widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdU16String(item)));
  }
  // One spare pixel on top of the rounding: an advance of 80.2 gives 82.
  return static_cast<int>(std::ceil(widest)) + 1;
}

// The six navigation glyphs: to the top, a page up, a line up, a line down,
// a page down, to the end; drawn as triangles and bars so that they scale.
void DrawNavigationGlyph(QPainter& painter, const QRect& box, int glyph, const QColor& color) {
  // The glyph takes 45% of the box's shorter side, but at least 4 pixels: a 20-pixel box gives 9.
  const qreal side = std::max(4.0, std::min(box.width(), box.height()) * 0.45);
  const QPointF centre = QRectF(box).center();
  const bool up = glyph < 3;
  const qreal half = side / 2;
  const qreal tip = side / 3;
  // Fills a triangle as wide as `side` and two `tip`s high, its middle moved down by `offset`.
  auto triangle = [&](qreal offset) {
    QPainterPath path;
    const qreal y = centre.y() + offset;
    if (up) {
      path.moveTo(centre.x(), y - tip);
      path.lineTo(centre.x() + half, y + tip);
      path.lineTo(centre.x() - half, y + tip);
    } else {
      path.moveTo(centre.x(), y + tip);
      path.lineTo(centre.x() + half, y - tip);
      path.lineTo(centre.x() - half, y - tip);
    }
    path.closeSubpath();
    painter.fillPath(path, color);
  };
  const qreal step = tip * 1.2;
  switch (glyph) {
    case 0:
    case 5: {
      triangle(up ? step / 2 : -step / 2);
      // The triangle moves half a step away from the bar, so the pair stays centred. fillRect
      // takes the top edge, hence the bar's thickness of 1.5 is subtracted only when it lies
      // above.
      const qreal barY = up ? centre.y() - step / 2 - tip - 1.5 : centre.y() + step / 2 + tip;
      painter.fillRect(QRectF(centre.x() - half, barY, side, 1.5), color);
      break;
    }
    case 1:
    case 4:
      triangle(-step / 2);
      triangle(step / 2);
      break;
    default:
      triangle(0);
      break;
  }
}

}  // namespace

// The state is built inside the initializer list because its row height and width depend on the
// widget's font. `items` is moved into it there, so the body must read the list through state_.
TBrowseStrListForm::TBrowseStrListForm(std::vector<std::u16string> items,
                                       std::optional<TPopupPoint> at,
                                       std::function<void(int index)> chosen, QWidget* mainWindow)
    : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint),
      state_([&] {
        // The base widget exists already: measure in the font it draws with.
        const QFontMetrics metrics = fontMetrics();
        const QRect work = PopupScreen(at, mainWindow)->availableGeometry();
        const int rowHeight = metrics.height() + 6;
        // Measured before the items are moved away on the next line. The width stops at two thirds
        // of the work area, 1280 of 1920 for example; longer items are elided when painted.
        const int width = std::min(WidestItem(font(), items), work.width() * 2 / 3);
        return TPopupListState(std::move(items), rowHeight, width, work.height());
      }()),
      chosen_(std::move(chosen)) {
  // close() thereby also destroys the popup, so it must be created with new and not deleted by its
  // creator.
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(QStringLiteral("BrowseStrListForm"));
  // Without tracking, moves would arrive only with a button down, and the highlight would not
  // follow the pointer.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  state_.Restore(RememberedPopupPlace());
  repeat_.setInterval(kPopupRepeatMs);
  connect(&repeat_, &QTimer::timeout, this, [this] { RepeatTick(); });
  const QRect work = PopupScreen(at, mainWindow)->availableGeometry();
  // With no main window the popup is centred on the work area instead.
  const QRect main = mainWindow ? mainWindow->frameGeometry() : work;
  const TPopupPoint place =
      PlacePopupList(state_.Width(), state_.Height(), at, PopupRectOf(work), PopupRectOf(main));
  setFixedSize(state_.Width(), state_.Height());
  move(place.x, place.y);
  OpenPopup() = this;
  // Set for as long as this popup is the open one; the destructor resets them.
  StringListPopupFlags() = {true, true};
}

TBrowseStrListForm::~TBrowseStrListForm() {
  RememberedPopupPlace() = state_.Remember();
  // Qt defers the deletion after close(), so a newer popup may already have registered itself. Its
  // pointer and flags must then stay.
  if (OpenPopup() == this) {
    OpenPopup() = nullptr;
    StringListPopupFlags() = {};
  }
}

TBrowseStrListForm* TBrowseStrListForm::Open() { return OpenPopup(); }

// The callback gets the index in the list as it was passed in, and runs before the popup closes.
// Without a valid current item the popup just closes.
void TBrowseStrListForm::Choose() {
  const int index = state_.Current();
  if (chosen_ && index >= 0 && index < state_.Count()) chosen_(index);
  close();
}

void TBrowseStrListForm::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QPalette& colors = palette();
  const QRect whole = rect();
  painter.fillRect(whole, colors.color(QPalette::Window));
  // A raised frame in the system colours.
  painter.setPen(colors.color(QPalette::Light));
  painter.drawLine(whole.topLeft(), whole.topRight());
  painter.drawLine(whole.topLeft(), whole.bottomLeft());
  painter.setPen(colors.color(QPalette::Shadow));
  painter.drawLine(whole.bottomLeft(), whole.bottomRight());
  painter.drawLine(whole.topRight(), whole.bottomRight());
  painter.setPen(colors.color(QPalette::Mid));
  // A second, softer line one pixel inside the shadow gives the bottom and right edges their
  // depth.
  painter.drawLine(whole.bottomLeft() + QPoint(1, -1), whole.bottomRight() + QPoint(-1, -1));
  painter.drawLine(whole.topRight() + QPoint(-1, 1), whole.bottomRight() + QPoint(-1, -1));

  const QColor enabledGlyph = colors.color(QPalette::Text);
  const QColor disabledGlyph = colors.color(QPalette::Disabled, QPalette::Text);
  if (state_.ButtonsShown()) {
    for (int button = 0; button < kPopupButtonCount; ++button) {
      const QRect box = QRectOf(state_.ButtonRect(button));
      painter.fillRect(box, colors.color(QPalette::Base));
      // The button looks pressed only while the pointer is over it; dragging off it shows it
      // released, which is also when letting go does nothing.
      if (state_.PressedButton() == button && MouseOnPressedButton()) {
        painter.fillRect(box, colors.color(QPalette::Midlight));
      }
      DrawNavigationGlyph(painter, box, button,
                          state_.ButtonEnabled(button) ? enabledGlyph : disabledGlyph);
    }
  }
  const int rowHeight = state_.RowHeight();
  // One past the last row to draw, cut off at the end of the list.
  const int last = std::min(state_.Count(), state_.Top() + state_.VisibleRows());
  const QFontMetrics metrics(font());
  for (int index = state_.Top(); index < last; ++index) {
    // The 3 and 6 are the frame on one side and on both; they must agree with the frame width the
    // state lays its rectangles out with.
    const QRect row(3, state_.RowTop(index), width() - 6, rowHeight);
    const bool current = index == state_.Current();
    painter.fillRect(row, colors.color(current ? QPalette::Highlight : QPalette::Base));
    painter.setPen(colors.color(current ? QPalette::HighlightedText : QPalette::Text));
    const QString text = metrics.elidedText(
        QString::fromStdU16String(state_.Items()[static_cast<std::size_t>(index)]),
        Qt::ElideRight, row.width() - 34);
    painter.drawText(QRect(row.left() + kPopupTextIndent, row.top() + kPopupTextGap,
                           row.width() - kPopupTextIndent, rowHeight - kPopupTextGap),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
  }
  // The navigation buttons scroll without moving the current item, so it may be out of view and
  // then has no caret.
  if (caretShown_ && state_.Current() >= state_.Top() && state_.Current() < last) {
    const QString item =
        QString::fromStdU16String(state_.Items()[static_cast<std::size_t>(state_.Current())]);
    // The caret stands behind the typed part. The item's own letters are measured, since the typed
    // ones may differ in case: "ab" typed on "Abacus" measures "Ab".
    const int x = state_.ListRect().left + kPopupTextIndent +
                  metrics.horizontalAdvance(item.left(static_cast<int>(state_.Prefix().size())));
    const int y = state_.RowTop(state_.Current()) + kPopupTextGap;
    painter.fillRect(QRect(x, y, 1, rowHeight - 6), colors.color(QPalette::HighlightedText));
  }
}

// Enter picks, Escape closes without calling the callback, the movement keys go to the state, and
// printable text extends the search. What remains goes to the base class.
void TBrowseStrListForm::keyPressEvent(QKeyEvent* event) {
  using TKey = TPopupListState::TKey;
  static constexpr std::pair<int, TKey> kMoves[] = {
      {Qt::Key_PageUp, TKey::kPageUp}, {Qt::Key_PageDown, TKey::kPageDown},
      {Qt::Key_Home, TKey::kHome},     {Qt::Key_End, TKey::kEnd},
      {Qt::Key_Up, TKey::kUp},         {Qt::Key_Down, TKey::kDown},
  };
  const int key = event->key();
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    Choose();
    return;
  }
  if (key == Qt::Key_Escape) {
    close();
    return;
  }
  for (const auto& [qtKey, move] : kMoves) {
    if (key != qtKey) continue;
    state_.Key(move);
    // The typed beginning survives a move only if the new current item begins with it too.
    state_.CheckPrefix();
    update();
    return;
  }
  const QString text = event->text();
  // Codes below 32 are control characters, and Ctrl combinations are not typing.
  if (!text.isEmpty() && text.at(0).unicode() >= 32 && !(event->modifiers() & Qt::ControlModifier)) {
    // One event may carry several characters; each extends the search by itself and may beep.
    for (const QChar character : text) {
      if (state_.Type(character.unicode()) == TPopupTyping::kBeep) QApplication::beep();
    }
    update();
    return;
  }
  QWidget::keyPressEvent(event);
}

// Shared by single and double clicks. An item becomes current at once but is picked only on
// release; a navigation button starts the repeat timer.
void TBrowseStrListForm::Pressed(QPoint point) {
  mouseDown_ = true;
  const int item = state_.ItemAt(point.x(), point.y());
  if (item >= 0) {
    if (state_.Select(item)) state_.CheckPrefix();
  } else {
    const int button = state_.ButtonAt(point.x(), point.y());
    if (button != kNoPopupButton) {
      state_.PressButton(button);
      repeat_.start();
    }
  }
  update();
}

void TBrowseStrListForm::mousePressEvent(QMouseEvent* event) {
  if (!rect().contains(event->position().toPoint())) {
    // A click outside closes the popup, as it does every popup.
    QWidget::mousePressEvent(event);
    // mouseDown_ is not set on this path, so the press cannot lead to a pick.
    return;
  }
  Pressed(event->position().toPoint());
}

// Qt sends this in place of the second press, so without it every other quick click on a
// navigation button would be lost.
void TBrowseStrListForm::mouseDoubleClickEvent(QMouseEvent* event) {
  Pressed(event->position().toPoint());
}

void TBrowseStrListForm::mouseMoveEvent(QMouseEvent* event) {
  // While a navigation button is held, moving over the rows must not change the current item; only
  // the button's pressed look may change.
  if (state_.PressedButton() != kNoPopupButton) {
    update();
    return;
  }
  const QPoint point = event->position().toPoint();
  const int item = state_.ItemAt(point.x(), point.y());
  if (item >= 0 && state_.Select(item)) {
    state_.CheckPrefix();
    update();
  }
}

// Asks for the cursor's position itself, because the timer and the painting have no mouse event to
// take it from.
bool TBrowseStrListForm::MouseOnPressedButton() const {
  if (state_.PressedButton() == kNoPopupButton) return false;
  const QPoint point = mapFromGlobal(QCursor::pos());
  return state_.ButtonRect(state_.PressedButton()).Contains(point.x(), point.y());
}

void TBrowseStrListForm::mouseReleaseEvent(QMouseEvent* event) {
  // Ignores a release whose press this popup did not handle, for instance one made before it
  // appeared.
  if (!mouseDown_) return;
  mouseDown_ = false;
  const QPoint point = event->position().toPoint();
  if (state_.PressedButton() != kNoPopupButton) {
    // Read before Release, which clears the pressed button.
    const int button = state_.PressedButton();
    repeat_.stop();
    state_.Release(state_.ButtonRect(button).Contains(point.x(), point.y()));
    update();
    return;
  }
  // Picks the current item, which has followed the pointer: pressing on one row and letting go on
  // another picks the second.
  if (state_.ListRect().Contains(point.x(), point.y())) Choose();
}

void TBrowseStrListForm::RepeatTick() {
  if (state_.Tick(MouseOnPressedButton())) update();
}

void TBrowseStrListForm::wheelEvent(QWheelEvent* event) {
  // Shift, Ctrl or a held mouse button makes each notch scroll a page.
  const bool page = (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) ||
                    event->buttons() != Qt::NoButton;
  state_.Wheel(event->angleDelta().y(), page, QApplication::wheelScrollLines());
  update();
}

void TBrowseStrListForm::focusInEvent(QFocusEvent* event) {
  caretShown_ = true;
  state_.CheckPrefix();
  update();
  QWidget::focusInEvent(event);
}

void TBrowseStrListForm::focusOutEvent(QFocusEvent* event) {
  caretShown_ = false;
  update();
  QWidget::focusOutEvent(event);
}

void ShowStringListPopup(std::vector<std::u16string> items, std::optional<TPopupPoint> at,
                         std::function<void(int index)> chosen) {
  // For an empty list nothing is shown, the callback is not called, and a popup already open
  // stays.
  if (items.empty()) return;
  // Only one popup is kept open; the earlier one closes without a pick.
  if (TBrowseStrListForm* open = TBrowseStrListForm::Open()) open->close();
  auto* popup = new TBrowseStrListForm(std::move(items), at, std::move(chosen), MainWindow());
  popup->show();
  // Keys reach the list, and the caret appears, only once the popup has the focus.
  popup->activateWindow();
  popup->setFocus(Qt::PopupFocusReason);
}

// A popup still open writes its own place again when it is destroyed.
void ForgetStringListPopupPlace() { RememberedPopupPlace() = {}; }

// Registers the popup with the hook through which commands ask for it, copying the hook's point
// type into the dialog's own.
void InstallStringListPopup() {
  SetStringListPopup([](std::vector<std::u16string> items, std::optional<TPopupScreenPoint> at,
                        std::function<void(int)> chosen) {
    std::optional<TPopupPoint> point;
    if (at) point = TPopupPoint{at->x, at->y};
    ShowStringListPopup(std::move(items), point, std::move(chosen));
  });
}

}  // namespace qm
