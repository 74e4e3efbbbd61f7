// A second program for the drop tests: a small window that, dragged from,
// offers what its command line names, as another program would: the files
// named as file addresses (copy only, as a file manager does), or with
// --text, --rtf and --html the text that follows in those formats (copy or
// move). It prints how the drag ended and stays a while: the target fetches
// the data after the drag has ended.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <cstdio>
#include <cstring>

namespace {

class TDragSource final : public QWidget {
 public:
  TDragSource(QMimeData* offered, Qt::DropActions actions) : offered_(offered), actions_(actions) {
    setWindowTitle("Quilmere drag source");
  }

 protected:
  void mouseMoveEvent(QMouseEvent* event) override {
    if (!(event->buttons() & Qt::LeftButton) || started_) return;
    started_ = true;
    auto* drag = new QDrag(this);
    drag->setMimeData(offered_);
    const Qt::DropAction action = drag->exec(actions_, Qt::CopyAction);
    std::printf("drag ended: %s\n", action == Qt::CopyAction   ? "copied"
                                    : action == Qt::MoveAction ? "moved"
                                                               : "ignored");
    std::fflush(stdout);
    QTimer::singleShot(10000, qApp, &QApplication::quit);
  }

 private:
  QMimeData* offered_;
  Qt::DropActions actions_;
  bool started_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  auto* offered = new QMimeData;
  QList<QUrl> urls;
  bool text = false;
  for (int i = 1; i < argc; ++i) {
    const bool format = i + 1 < argc && argv[i][0] == '-' && argv[i][1] == '-';
    if (format && std::strcmp(argv[i], "--text") == 0) {
      offered->setText(QString::fromUtf8(argv[++i]));
    } else if (format && std::strcmp(argv[i], "--rtf") == 0) {
      offered->setData("text/rtf", QByteArray(argv[++i]));
    } else if (format && std::strcmp(argv[i], "--html") == 0) {
      offered->setHtml(QString::fromUtf8(argv[++i]));
    } else {
      urls.append(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i])));
      continue;
    }
    text = true;
  }
  if (!urls.isEmpty()) offered->setUrls(urls);
  TDragSource source(offered, text ? Qt::CopyAction | Qt::MoveAction : Qt::CopyAction);
  source.setGeometry(0, 0, 150, 150);
  source.show();
  return application.exec();
}
