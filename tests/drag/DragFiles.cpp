// A second program for the file-drop test: a small window that, dragged
// from, offers the files named on its command line as file addresses, as a
// file manager does. It prints how the drag ended and stays a while: the
// target fetches the data after the drag has ended.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <cstdio>

namespace {

class TDragSource final : public QWidget {
 public:
  explicit TDragSource(QList<QUrl> urls) : urls_(std::move(urls)) {
    setWindowTitle("Quilmere drag source");
  }

 protected:
  void mouseMoveEvent(QMouseEvent* event) override {
    if (!(event->buttons() & Qt::LeftButton) || started_) return;
    started_ = true;
    auto* drag = new QDrag(this);
    auto* offered = new QMimeData;
    offered->setUrls(urls_);
    drag->setMimeData(offered);
    const Qt::DropAction action = drag->exec(Qt::CopyAction);
    std::printf("drag ended: %s\n", action == Qt::CopyAction ? "copied" : "ignored");
    std::fflush(stdout);
    QTimer::singleShot(10000, qApp, &QApplication::quit);
  }

 private:
  QList<QUrl> urls_;
  bool started_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QList<QUrl> urls;
  for (int i = 1; i < argc; ++i) urls.append(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i])));
  TDragSource source(urls);
  source.setGeometry(0, 0, 150, 150);
  source.show();
  return application.exec();
}
