// Lets pending paint and timer work run during a search while a filter on
// the application eats user input and notes Esc.
#include "ui/input/SearchResponsiveness.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>

namespace qm {

namespace {

bool IsInputToHoldBack(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::Close:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::ContextMenu:
      return true;
    default:
      return false;
  }
}

// Eats user input while it lives and remembers whether Esc was pressed.
class TInputHold final : public QObject {
 public:
  bool escPressed = false;

 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (!IsInputToHoldBack(event->type())) return false;
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      escPressed = true;
    }
    // A close request is ignored, not dropped: the window stays open.
    if (event->type() == QEvent::Close) event->ignore();
    return true;
  }
};

class TWindowedResponsiveness final : public ISearchResponsiveness {
 public:
  bool KeepResponsive() override {
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (application == nullptr) return false;
    TInputHold hold;
    application->installEventFilter(&hold);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    application->removeEventFilter(&hold);
    if (QApplication::overrideCursor() == nullptr) {
      QApplication::setOverrideCursor(Qt::WaitCursor);
      cursorSet_ = true;
    }
    escPressed_ = escPressed_ || hold.escPressed;
    return escPressed_;
  }
  void BeginSearch() override { escPressed_ = false; }
  void EndSearch() override {
    if (cursorSet_) QApplication::restoreOverrideCursor();
    cursorSet_ = false;
  }

 private:
  bool escPressed_ = false;
  bool cursorSet_ = false;
};

}  // namespace

std::unique_ptr<ISearchResponsiveness> MakeWindowedSearchResponsiveness() {
  return std::make_unique<TWindowedResponsiveness>();
}

}  // namespace qm
