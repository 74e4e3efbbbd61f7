// Shared by the widget tests: acting on the modal dialog a call opens once
// it shows, and pictures of widgets written where a developer can look at
// them.
#pragma once

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QListWidget>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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

// The widget as it paints itself, at its device pixel ratio, on magenta so
// that what it leaves unpainted shows.
inline QImage RenderedWidget(QWidget& widget) {
  const qreal ratio = widget.devicePixelRatioF();
  QImage image(widget.size() * ratio, QImage::Format_RGB32);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::magenta);
  widget.render(&image);
  return image;
}

// The texts of a list's items, in order.
inline std::vector<std::string> ItemTexts(const QListWidget& list) {
  std::vector<std::string> texts;
  for (int i = 0; i < list.count(); ++i) texts.push_back(list.item(i)->text().toStdString());
  return texts;
}

}  // namespace qm::uitest
