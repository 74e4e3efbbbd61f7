// The form bases.
#include "ui/dialogs/Forms.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

#include "core/ProgramState.h"
#include "ui/dialogs/ValueEdit.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {
namespace {

// Gives the program's dialogs and floating windows their shared behaviour: one installed help
// handler, a check of value boxes, closing by modal result, and placement on first showing. The
// handler and the placement function live in ProgramState and are read at each use, so they may be
// installed after a form was made. In a standard dialog a button stores its result in
// modalResult_, RunCheckInput lets the virtual CheckInput change it, and a result still nonzero
// goes to done().
struct TInstalledHelpHandler {
  std::function<void(std::uint32_t)> handler;
};

std::function<void(std::uint32_t)>& HelpHandler() {
  return ProgramState().Part<TInstalledHelpHandler>().handler;
}

struct TInstalledFloatingPlacement {
  std::function<QPoint(QWidget&, std::uint8_t)> place;
};

std::function<QPoint(QWidget&, std::uint8_t)>& FloatingPlacement() {
  return ProgramState().Part<TInstalledFloatingPlacement>().place;
}

}  // namespace

void SetHelpTopicHandler(std::function<void(std::uint32_t topic)> handler) {
  HelpHandler() = std::move(handler);
}

void OpenHelpTopic(std::uint32_t topic) {
  if (topic != 0 && HelpHandler()) HelpHandler()(topic);
}

void SetFloatingPlacement(std::function<QPoint(QWidget& window, std::uint8_t liftRows)> place) {
  FloatingPlacement() = std::move(place);
}

// ---- TFormEx ----

TFormEx::TFormEx(QWidget* parent) : QDialog(parent) { MeasureUIFont(font()); }

// Qt hides a visible window when its flags change, so set the topic before the form is shown.
void TFormEx::SetHelpTopic(std::uint32_t topic) {
  helpTopic_ = topic;
  setWindowFlag(Qt::WindowContextHelpButtonHint, topic != 0);
}

bool TFormEx::ValidateEdits() {
  // TValEdit has no meta-object of its own, so findChildren<TValEdit*>
  // would hand back every line edit: each is checked for its real type.
  for (QLineEdit* line : findChildren<QLineEdit*>()) {
    auto* edit = dynamic_cast<TValEdit*>(line);
    if (edit && !edit->ValidateAllowAuto()) return false;
  }
  return true;
}

bool TFormEx::event(QEvent* event) {
  // F1 and the title bar's help button open the topic at once, instead of
  // a pointer that asks which control to explain.
  const bool helpKey =
      event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1;
  if (helpKey || event->type() == QEvent::EnterWhatsThisMode) {
    OpenHelpTopic(helpTopic_);
    return true;
  }
  return QDialog::event(event);
}

// ---- TStdDlgForm ----

TStdDlgForm::TStdDlgForm(QWidget* parent)
    : TFormEx(parent), buttons_(std::make_unique<TDlgButtons>(this)) {
  buttons_->setModalResult = [this](int result) { modalResult_ = result; };
  buttons_->onClick = [this](TDlgButton& sender) { RunCheckInput(&sender); };
  // A form that changes the button set afterwards calls this again, as the Hot Keys form does.
  buttons_->ScaleAndBuild();
}

void TStdDlgForm::RunCheckInput(QObject* sender) {
  CheckInput(sender);
  if (modalResult_ != kModalNone) done(modalResult_);
}

// Anything but a dialog button counts as accepting, a null sender too, since the cast then gives
// null. A button keeps the result it has just stored.
void TStdDlgForm::CheckInput(QObject* sender) {
  if (!dynamic_cast<TDlgButton*>(sender)) modalResult_ = kModalOK;
}

void TStdDlgForm::reject() {
  // Esc or the title bar: the Cancel button decides, unless it was the
  // last button pressed and so already had its say.
  TDlgButton* cancel = buttons_->Button(TDlgButtonKind::kCancel);
  if (!cancel || buttons_->LastButton() == static_cast<std::uint8_t>(TDlgButtonKind::kCancel)) {
    // This way out skips CheckInput. It ends with 2, where QDialog's own reject() would end with
    // 0.
    modalResult_ = kModalCancel;
    done(kModalCancel);
    return;
  }
  buttons_->Press(*cancel);
}

void TStdDlgForm::resizeEvent(QResizeEvent* event) {
  TFormEx::resizeEvent(event);
  buttons_->Place();
}

// ---- TPopupStayOnTopForm ----

TPopupStayOnTopForm::TPopupStayOnTopForm(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setAttribute(Qt::WA_DeleteOnClose);
}

bool TPopupStayOnTopForm::event(QEvent* event) {
  // Deletion waits for the event loop, because the object is still handling this event and passes
  // it on below.
  if (event->type() == QEvent::WindowDeactivate) deleteLater();
  return QWidget::event(event);
}

// ---- TFloatingNonModalForm ----

TFloatingNonModalForm::TFloatingNonModalForm(QWidget* parent, std::uint8_t liftRows)
    : TFormEx(parent), liftRows_(liftRows) {
  setModal(false);
}

void TFloatingNonModalForm::ShowFloating(bool show) {
  // A visible window is neither moved nor raised.
  if (isVisible()) return;
  if (!placed_) {
    if (FloatingPlacement()) {
      move(FloatingPlacement()(*this, liftRows_));
    } else {
      const QScreen* screen = QGuiApplication::primaryScreen();
      const QRect area = parentWidget() ? parentWidget()->frameGeometry()
                                        : (screen ? screen->availableGeometry() : QRect());
      // A 200x100 form over an area of 1000x800 at the origin goes to (499,399) - (99,49) =
      // (400,350).
      move(area.center() - rect().center());
    }
    placed_ = true;
  }
  // With false a hidden window is only placed, and that position then counts as its first
  // placement.
  if (!show) return;
  this->show();
  raise();
  activateWindow();
}

}  // namespace qm
