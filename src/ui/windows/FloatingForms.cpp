// The floating forms of the main window.
#include "ui/windows/FloatingForms.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QToolButton>

#include <algorithm>
#include <utility>

#include "core/TextLocalization.h"
#include "document/Document.h"
#include "resources/UiTexts.h"
#include "ui/commands/BrowseObjects.h"
#include "ui/commands/CommandContext.h"
#include "ui/controls/ThemedScrollBar.h"
#include "ui/toolbars/CommandBar.h"
#include "ui/toolbars/ToolbarGlyphs.h"
#include "ui/windows/DocumentWindow.h"
#include "ui/windows/MainWindow.h"

namespace qm {

namespace {

// Where the toolbar opens, for the tests of the running program.
Q_LOGGING_CATEGORY(lcFloatingForms, "quilmere.floating", QtInfoMsg)

constexpr std::int32_t kFullPreviewGlyph = 1000000024;
constexpr int kFullPreviewButtonDialogUnits = 26;
constexpr int kSelectObjectKind = 0;

// The managers are not owned: each pointer stays in from the constructor of its
// TListManagerRegistration to the destructor. The order is that of registration, which
// RunListPreviewButton walks backwards.
std::vector<IListManager*>& MutableListManagers() {
  static std::vector<IListManager*> managers;
  return managers;
}

// A QPointer, because the form is a child of its owner window and dies with it; the pointer is
// null then, and the next use makes a new form.
QPointer<TFullListPreviewButtonForm>& PreviewButtonForm() {
  static QPointer<TFullListPreviewButtonForm> form;
  return form;
}

// Set while a preview is open: RunListPreviewButton leaves the button alone as long as this is not
// null.
QPointer<TFullListPreviewForm>& PreviewForm() {
  static QPointer<TFullListPreviewForm> form;
  return form;
}

QPointer<TFloatingToolbar>& ObjectToolbar() {
  static QPointer<TFloatingToolbar> toolbar;
  return toolbar;
}

// A window over its owner that is shown without taking the activation and
// never takes the keyboard focus. A borderless one is a tooltip window,
// which no window manager activates.
void MakeFloatingWindow(QWidget& window, bool borderless) {
  // Meant for constructors, before the first show: setWindowFlags hides a window that is already
  // visible.
  window.setWindowFlags((borderless ? Qt::ToolTip | Qt::FramelessWindowHint
                                    : Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) |
                        Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnTopHint);
  window.setAttribute(Qt::WA_ShowWithoutActivating);
  window.setFocusPolicy(Qt::NoFocus);
}

QColor WindowFrameColour(const QWidget& widget) {
  return widget.palette().color(QPalette::WindowText);
}

// A point outside every screen falls back to the primary one; without any screen the rectangle is
// empty, which callers test with isValid().
QRect WorkAreaAt(QPoint at) {
  const QScreen* screen = QGuiApplication::screenAt(at);
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect();
}

// True for the outer widget itself and its descendants in the same window; a null on either side,
// or an object that is no widget, gives false.
bool WithinWidget(const QWidget* outer, const QObject* watched) {
  const auto* widget = qobject_cast<const QWidget*>(watched);
  return outer && widget && (widget == outer || outer->isAncestorOf(widget));
}

// The pressed browse button of the active document window comes up again.
void ReleaseBrowseButton() {
  TDoc* active = CommandContext().ActiveDocument();
  TDocForm* form = active ? DocFormOf(*active) : nullptr;
  if (TScrollBarEx* bar = form ? form->VerticalBar() : nullptr) bar->SetPressedPart(kPartNone);
}

// The pointer moving over a list asks for the idle pass that places the
// preview button.
class TListPointerWatch final : public QObject {
 public:
  using QObject::QObject;

 protected:
  // Only looks on: the base filter lets the event through to the list. Leave counts as well, so
  // that the idle pass can hide the button once the pointer has gone.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::Leave) {
      if (TMainWindow* window = MainWindow()) window->ArmIdlePass();
    }
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

// ---- List managers ----

TListManagerRegistration::TListManagerRegistration(IListManager& manager) : manager_(manager) {
  MutableListManagers().push_back(&manager);
  if (QWidget* control = manager.ListControl()) {
    // Without tracking, Qt reports moves only while a mouse button is held down.
    control->setMouseTracking(true);
    // The watch is a child of the control and goes with it. As watch_ is a QPointer, it is null by
    // then, and the destructor's delete does nothing.
    watch_ = new TListPointerWatch(control);
    control->installEventFilter(watch_);
  }
}

TListManagerRegistration::~TListManagerRegistration() {
  auto& managers = MutableListManagers();
  managers.erase(std::remove(managers.begin(), managers.end(), &manager_), managers.end());
  delete watch_.data();
  // The button outlives the list, so it must forget the manager; OpenPreview returns early on the
  // null.
  if (TFullListPreviewButtonForm* button = PreviewButtonForm(); button && button->manager == &manager_) {
    button->manager = nullptr;
    button->hide();
  }
  // The preview paints through its pointer to a manager, so none is left open when a list goes,
  // whichever list it shows.
  if (TFullListPreviewForm* preview = PreviewForm()) delete preview;
}

const std::vector<IListManager*>& ListManagers() { return MutableListManagers(); }

// ---- The "Full preview" button ----

TFullListPreviewButtonForm::TFullListPreviewButtonForm(QWidget* owner) : QWidget(owner) {
  MakeFloatingWindow(*this, true);
  auto* button = new QToolButton(this);
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::NoFocus);
  button->setToolTip(QString::fromStdString(UiText(kTxtHintFullPreview)));
  const QImage glyph = CommandGlyphBitmap(kFullPreviewGlyph);
  if (!glyph.isNull()) button->setIcon(QPixmap::fromImage(glyph));
  // Horizontal dialog units are quarters of the average character width: at 6 pixels a character
  // the side is 26 * 6 / 4 = 39 pixels.
  const int side =
      kFullPreviewButtonDialogUnits * QFontMetrics(QApplication::font()).averageCharWidth() / 4;
  button->setFixedSize(side, side);
  button->setIconSize(QSize(side - 6, side - 6));
  QObject::connect(button, &QToolButton::clicked, this, [this] { OpenPreview(); });
  button_ = button;
  setFixedSize(side, side);
}

void TFullListPreviewButtonForm::OpenPreview() {
  hide();
  if (!manager) return;
  // Deleted at once and not later, so that the old form is gone, together with its program-wide
  // event filter, before the new one installs its own.
  delete PreviewForm().data();
  // Made without a parent, so no window owns it: it lasts until eventFilter, a registration's
  // destructor or the next OpenPreview ends it.
  auto* preview = new TFullListPreviewForm(*manager, hit);
  PreviewForm() = preview;
  preview->setGeometry(FullPreviewPlace(hit, WorkAreaAt(hit.anchor)));
  preview->show();
  qCDebug(lcFloatingForms).noquote()
      << QStringLiteral("full preview shown %1x%2").arg(preview->width()).arg(preview->height());
}

void TFullListPreviewButtonForm::paintEvent(QPaintEvent*) {
  QPainter(this).fillRect(rect(), WindowFrameColour(*this));
}

// ---- The full preview ----

TFullListPreviewForm::TFullListPreviewForm(IListManager& manager, const TListPreviewHit& hit)
    : manager_(&manager), hit_(hit) {
  MakeFloatingWindow(*this, true);
  setAttribute(Qt::WA_DeleteOnClose);
  qApp->installEventFilter(this);
}

TFullListPreviewForm::~TFullListPreviewForm() {
  // qApp is null when the application object has gone before the form.
  if (qApp) qApp->removeEventFilter(this);
}

// The form never has the focus, so the click, the key and the loss of the
// activation are watched program-wide.
bool TFullListPreviewForm::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::KeyPress:
    case QEvent::ApplicationDeactivate:
      // The filter and the shared pointer go at once, so no further event comes here and a new
      // preview can open. The deletion waits for the event loop, because the form is still running
      // its own method.
      qApp->removeEventFilter(this);
      PreviewForm() = nullptr;
      hide();
      deleteLater();
      break;
    default:
      break;
  }
  // The event is not swallowed: the click or key that closes the preview also does its usual work.
  return QWidget::eventFilter(watched, event);
}

void TFullListPreviewForm::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Base));
  painter.save();
  // The item starts one pixel in, as the outermost pixel on each side belongs to the frame. The
  // restore below brings back window coordinates for that frame.
  painter.translate(1, 1);
  if (manager_) manager_->PaintItem(painter, hit_);
  painter.restore();
  painter.setPen(WindowFrameColour(*this));
  // A one-pixel pen draws a rectangle one pixel wider and higher than its QRect, hence the -1.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// An item of 200 x 30 with top 10, anchored at (500, 400), gives 202 x 32 at (499, 389). In a work
// area 1920 pixels wide, an anchor at x 1800 is pulled back to 1920 - 202 = 1718.
QRect FullPreviewPlace(const TListPreviewHit& hit, const QRect& workArea) {
  const int width = hit.item.width() + 2;
  const int height = hit.item.height() + 2;
  int left = hit.anchor.x() - 1;
  int top = hit.anchor.y() - hit.item.top() - 1;
  if (workArea.isValid()) {
    // right() is the last pixel inside, so + 1 gives the edge. The max comes last: a preview
    // larger than the work area keeps its left and top in view and runs over at the right and
    // bottom.
    left = std::max(std::min(left, workArea.right() + 1 - width), workArea.left());
    top = std::max(std::min(top, workArea.bottom() + 1 - height), workArea.top());
  }
  return {left, top, width, height};
}

TFullListPreviewButtonForm* FullListPreviewButton() { return PreviewButtonForm(); }
TFullListPreviewForm* FullListPreview() { return PreviewForm(); }

bool RunListPreviewButton(QPoint pointer, QWidget* under) {
  TFullListPreviewButtonForm* button = PreviewButtonForm();
  // During a mouse grab or with a preview open, the button stays as it is, shown or hidden. The
  // result is false on every path.
  if (QWidget::mouseGrabber() || PreviewForm()) return false;
  // With the pointer on the button, the widget under it is no longer the list; without this test
  // the button would vanish just as the user reaches it.
  if (button && button->isVisible() && WithinWidget(button, under)) return false;
  const auto& managers = ListManagers();
  // The list registered last is asked first. One that holds the pointer but has no cut-off item
  // there passes the question on to the earlier ones.
  for (auto it = managers.rbegin(); it != managers.rend(); ++it) {
    IListManager& manager = **it;
    QWidget* control = manager.ListControl();
    if (!control || !WithinWidget(control, under)) continue;
    const std::optional<TListPreviewHit> hit = manager.CutOffItemAt(control->mapFromGlobal(pointer));
    if (!hit) continue;
    // Over a modal dialog the button belongs to the dialog, or the dialog
    // would block its clicks.
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner) owner = MainWindow();
    if (!button) {
      button = new TFullListPreviewButtonForm(owner);
      PreviewButtonForm() = button;
    } else if (button->parentWidget() != owner) {
      button->hide();
      // The flags are passed along because setParent without them would turn the form into a plain
      // child inside the owner. Reparenting also hides it, so the isHidden() test below shows it
      // again.
      button->setParent(owner, button->windowFlags());
    }
    button->manager = &manager;
    // Renewed at each pass, even when the button does not move, so that OpenPreview opens the item
    // now under the pointer.
    button->hit = *hit;
    if (button->isHidden() || button->pos() != hit->buttonAt) {
      button->move(hit->buttonAt);
      button->show();
      qCDebug(lcFloatingForms).noquote() << QStringLiteral("full preview button at %1,%2 %3x%4")
                                                .arg(hit->buttonAt.x())
                                                .arg(hit->buttonAt.y())
                                                .arg(button->width())
                                                .arg(button->height());
    }
    return false;
  }
  // Reached when no list has a cut-off item under the pointer.
  if (button && button->isVisible()) button->hide();
  return false;
}

bool RunListPreviewButton() {
  const QPoint pointer = QCursor::pos();
  // widgetAt gives null where the pointer is over no widget of the program; no list matches then,
  // and the button is hidden.
  return RunListPreviewButton(pointer, QApplication::widgetAt(pointer));
}

// ---- The "Select object" toolbar ----

const std::vector<std::int32_t>& FloatingToolbarCommands(int) {
  // Two rows, of seven and six commands; the kind makes no difference to the list.
  static const std::vector<std::int32_t> selectObject = {
      4230, 4232, 4236, 4238, 4240, 4242, 4234, -2, 4231, 4235, 4237, 4239, 4241, 4233, 0};
  return selectObject;
}

TFloatingToolbar::TFloatingToolbar(int kind, QWidget* owner) : QWidget(owner), kind_(kind) {
  MakeFloatingWindow(*this, false);
  setWindowTitle(QString::fromStdString(UiText(kTxtSelectObject)));
  bar_ = new TCommandBar(this);
  const std::vector<std::int32_t>& commands = FloatingToolbarCommands(kind);
  BuildCommandBar(*bar_, commands, 0, kBuildCompact, 0, kUnlimitedRows, 1 << 16);
  // The bar as wide as its widest row, one margin round every side.
  QRect used;
  for (const TBarItem& item : bar_->Items()) {
    if (item.button) used = used.united(item.button->bounds);
  }
  const int margin = CommandBarMetrics().margin;
  // right() and bottom() are the last pixels used: buttons that reach x 161 with a margin of 3
  // give a width of 161 + 1 + 3 = 165.
  const QSize client(used.right() + 1 + margin, used.bottom() + 1 + margin);
  bar_->setGeometry(QRect(QPoint(0, 0), client));
  setFixedSize(client);
  qApp->installEventFilter(this);
}

TFloatingToolbar::~TFloatingToolbar() {
  if (qApp) qApp->removeEventFilter(this);
}

void TFloatingToolbar::Pin(QPoint at) {
  // Set before the move: moveEvent compares with pinned_ and would send the window back to the old
  // place if that were still stored.
  pinned_ = at;
  move(at);
}

void TFloatingToolbar::Dismiss() {
  // A toolbar already hidden does nothing more, so repeated calls are harmless and leave the
  // pressed part of the scroll bar alone.
  if (isHidden()) return;
  hide();
  qCDebug(lcFloatingForms).noquote() << "floating toolbar hidden";
  ReleaseBrowseButton();
}

// It never holds the focus: a key anywhere, a press outside it or the
// program losing the activation counts as leaving it.
bool TFloatingToolbar::eventFilter(QObject* watched, QEvent* event) {
  if (isVisible()) {
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::ApplicationDeactivate:
        Dismiss();
        break;
      case QEvent::MouseButtonPress:
        if (!WithinWidget(this, watched)) Dismiss();
        break;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// A window system that activates it all the same gets the activation
// handed back to the window the user works in.
bool TFloatingToolbar::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) {
    // The owner window comes first; the active document's window is used only when the toolbar has
    // no owner.
    if (QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr) {
      owner->activateWindow();
    } else if (TDoc* active = CommandContext().ActiveDocument(); active && DocFormOf(*active)) {
      DocFormOf(*active)->window()->activateWindow();
    }
  }
  return QWidget::event(event);
}

void TFloatingToolbar::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  // This move brings another moveEvent, which finds pos() equal to the pin and stops there. With
  // no active document the window may be moved freely.
  if (pinned_ && pos() != *pinned_ && CommandContext().ActiveDocument()) move(*pinned_);
}

TFloatingToolbar* BrowseObjectToolbar() { return ObjectToolbar(); }

// Left of the browse button, its top at the button's top, lowered no
// further than the work area lets the whole window show.
void ShowBrowseObjectToolbar(TDoc& document) {
  TFloatingToolbar* toolbar = ObjectToolbar();
  if (!toolbar) {
    // Made once and hidden between uses; the main window owns it, and ObjectToolbar() turns null
    // if that window is destroyed.
    toolbar = new TFloatingToolbar(kSelectObjectKind, MainWindow());
    ObjectToolbar() = toolbar;
  }
  // The frame is known once the window shows.
  toolbar->show();
  TDocForm* form = DocFormOf(document);
  TScrollBarEx* bar = form ? form->VerticalBar() : nullptr;
  if (bar) {
    const QRect button = bar->PartRect(kPartBrowse);
    const QPoint corner = bar->mapToGlobal(button.topLeft());
    const QRect work = WorkAreaAt(corner);
    // What the title and borders add to the client height. With 24 for them, a client of 60 and a
    // work area ending at 1039, the top is at most 1040 - 60 - 24 = 956.
    const int frameHeight = toolbar->frameGeometry().height() - toolbar->height();
    int top = corner.y();
    if (work.isValid()) top = std::min(top, work.bottom() + 1 - toolbar->height() - frameHeight);
    toolbar->Pin(QPoint(corner.x() - toolbar->frameGeometry().width(), top));
  }
  // The same toolbar is shown again each time, so its buttons may still carry the states of an
  // earlier use.
  toolbar->Bar().UpdateButtonStates();
  // The part stays pressed while the toolbar is open; Dismiss releases it through
  // ReleaseBrowseButton.
  if (bar) bar->SetPressedPart(kPartBrowse);
  const QRect place = toolbar->frameGeometry();
  qCDebug(lcFloatingForms).noquote() << QStringLiteral("floating toolbar %1 shown at %2,%3 %4x%5")
                                            .arg(toolbar->windowTitle())
                                            .arg(place.x())
                                            .arg(place.y())
                                            .arg(place.width())
                                            .arg(place.height());
}

void InstallFloatingForms() {
  TBrowseObjectPicker picker;
  picker.show = ShowBrowseObjectToolbar;
  picker.hide = [] {
    // Before the first showing there is no toolbar, and hiding does nothing.
    if (TFloatingToolbar* toolbar = ObjectToolbar()) toolbar->Dismiss();
  };
  SetBrowseObjectPicker(std::move(picker));
}

}  // namespace qm
