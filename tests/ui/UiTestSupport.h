// Shared by the widget tests: acting on the modal dialog a call opens once
// it shows, and pictures of widgets written where a developer can look at
// them.
#pragma once

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace qm::uitest {

// Runs `act` on the modal dialog as soon as one shows. The timer lives as
// long as the object, so an act that never ran cannot touch a later test's
// dialog; Unused() tells whether it ran.
class TOnModal {
 public:
  explicit TOnModal(std::function<void(QWidget&)> act) : act_(std::move(act)) {
    timer_ = std::make_unique<QTimer>();
    timer_->setInterval(0);
    QObject::connect(timer_.get(), &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || !modal->isVisible()) return;
      timer_->stop();
      ran_ = true;
      act_(*modal);
    });
    timer_->start();
  }
  bool Ran() const { return ran_; }

 private:
  std::function<void(QWidget&)> act_;
  std::unique_ptr<QTimer> timer_;
  bool ran_ = false;
};

// With QUILMERE_UI_PNG_DIR set, writes the picture there to be looked at.
inline void SaveForLooking(const QPixmap& picture, const QString& name) {
  const char* folder = std::getenv("QUILMERE_UI_PNG_DIR");
  if (!folder || !*folder) return;
  QDir().mkpath(folder);
  picture.save(QString("%1/%2.png").arg(folder, name));
}

// The scale the tests run at (QT_SCALE_FACTOR), for file names.
inline QString ScaleSuffix() {
  return QString("-x%1").arg(qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR")
                                 ? QString("1")
                                 : qEnvironmentVariable("QT_SCALE_FACTOR"));
}

}  // namespace qm::uitest
