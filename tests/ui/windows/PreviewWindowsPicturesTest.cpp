// Pictures of the preview windows and of pictures drawn centred, compared
// with golden pictures (the suite runs again at scale 2): a 200 × 100
// picture in the sizeable window at 100 %, a 30 × 20 one enlarged to the
// 120-pixel minimum, and a control showing "(None)", a picture that fits and
// one reduced.
#include <QCursor>
#include <QHBoxLayout>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/gui/GuiPaintSupport.h"
#include "support/TestServices.h"
#include "ui/UiTestSupport.h"
#include "ui/windows/DocumentPreviewer.h"
#include "ui/windows/PreviewWindows.h"

namespace qm {
namespace {

// Quarters in four colours with a diagonal, so that a picture squeezed or
// cut shows.
QImage PreviewSamplePicture(int width, int height) {
  QImage picture(width, height, QImage::Format_RGB32);
  QPainter painter(&picture);
  painter.fillRect(0, 0, width / 2, height / 2, QColor(200, 40, 40));
  painter.fillRect(width / 2, 0, width - width / 2, height / 2, QColor(40, 160, 40));
  painter.fillRect(0, height / 2, width / 2, height - height / 2, QColor(40, 40, 200));
  painter.fillRect(width / 2, height / 2, width - width / 2, height - height / 2,
                   QColor(230, 200, 40));
  painter.setPen(QPen(Qt::black, 2));
  painter.drawLine(0, 0, width - 1, height - 1);
  return picture;
}

class CentredPictureSample final : public QWidget {
 public:
  explicit CentredPictureSample(const QImage* picture) : picture_(picture) {
    setFixedSize(90, 60);
    setBackgroundRole(QPalette::Base);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    DrawCentredPicture(painter, picture_, *this);
  }

 private:
  const QImage* picture_;
};

class PreviewWindowsPicturesTest : public testing::TWithTestServices, public ::testing::Test {
 protected:
  void Compare(QWidget& widget, const char* what) {
    const QImage picture = widget.grab().toImage();
    const QString name = QString("preview-%1%2").arg(what, uitest::ScaleSuffix());
    EXPECT_TRUE(painttest::MatchesGoldenIn(painttest::GoldenFolderBeside(__FILE__), picture,
                                           name.toUtf8().constData()));
    uitest::SaveForLooking(QPixmap::fromImage(picture), name);
  }
};

TEST_F(PreviewWindowsPicturesTest, SizeableWindowsAndCentredPictures) {
  QCursor::setPos(-1000, -1000);
  const QImage wide = PreviewSamplePicture(200, 100);
  TImagePreviewForm form(wide, u"", true);
  form.Start();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  Compare(form, "picture-200x100");

  const QImage narrow = PreviewSamplePicture(30, 20);
  TImagePreviewForm thin(narrow, u"", true);
  thin.Start();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&thin));
  Compare(thin, "picture-30x20");

  QWidget row;
  auto* layout = new QHBoxLayout(&row);
  const QImage fits = PreviewSamplePicture(40, 30);
  const QImage large = PreviewSamplePicture(360, 120);
  for (const QImage* picture : {static_cast<const QImage*>(nullptr), &fits, &large}) {
    layout->addWidget(new CentredPictureSample(picture));
  }
  row.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
  Compare(row, "centred");
}

}  // namespace
}  // namespace qm
