// The previewer and the preview windows: a file that fails to load keeps no
// document, first pages fill or size their bitmaps, the sizeable picture
// window starts at the picture's size (or maximized when the picture is
// larger than the screen, never narrower than 120) and keeps its proportions
// when resized, the borderless one scrolls by keys, the document preview
// scrolls its pages and closes on Esc, and pictures are drawn centred and
// reduced.
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/text/Unicode.h"
#include "document/Document.h"
#include "formats/OpeningContext.h"
#include "support/ExternalTools.h"
#include "support/TestServices.h"
#include "ui/windows/DocumentPreviewer.h"
#include "ui/windows/PreviewWindows.h"

namespace qm {
namespace {

// One flat colour, so that a test can find the picture in a painted canvas by comparing pixels
// with exactly this value, as the centred-picture test does. Changing it here means changing it
// there.
QImage SolidPicture(int width, int height) {
  QImage picture(width, height, QImage::Format_RGB32);
  picture.fill(QColor(30, 90, 160));
  return picture;
}

class PreviewWindowsTest : public testing::TWithTestServices, public ::testing::Test {
 protected:
  // The whole screen, panels included; BecomesMaximized below compares with the smaller available
  // area instead.
  static QSize Screen() { return QGuiApplication::primaryScreen()->geometry().size(); }
  // Maximized, or (under a window manager that does not report the state)
  // covering the work area; the state may arrive after the window shows.
  static bool BecomesMaximized(const QWidget& form) {
    // qWaitFor runs the event loop between tries, so a state change that is still on its way can
    // reach the form. It returns true at the first try that holds, and false once the time is up.
    return QTest::qWaitFor([&] {
      return form.isMaximized() ||
             form.frameGeometry().contains(QGuiApplication::primaryScreen()->availableGeometry());
    });
  }
};

TEST_F(PreviewWindowsTest, StartSizeFollowsThePictureAndTheScreen) {
  // Made-up metrics instead of the real screen's, so that the expected sizes hold on every
  // machine.
  TPreviewScreenMetrics screen;
  screen.screenWidth = 1000;
  screen.screenHeight = 800;
  screen.smallCaption = 20;
  screen.dialogFrame = 5;
  struct TCase {
    QSize picture;
    QSize client;
    bool maximized;
  };
  // The client is the shown picture plus 6 pixels each way. 1880 × 720 is twice as wide as the
  // room, so it is halved to 940 × 360 and gives 946 × 366. For 30 × 20 the 120-pixel minimum
  // leaves 114 for the picture, whose height becomes 114 * 20 / 30 = 76, or 82 with the frame.
  const TCase cases[] = {
      {{200, 100}, {206, 106}, false},
      // Room is 1000 - 10 - 50 = 940 across and 800 - 20 - 10 - 50 = 720 down.
      {{940, 360}, {946, 366}, false},
      {{1880, 720}, {946, 366}, true},
      {{940, 1440}, {476, 726}, true},
      // Never narrower than 120: the picture is then shown enlarged.
      {{30, 20}, {120, 82}, false},
      {{0, 0}, {120, 6}, false},  // nothing to show: the frame only
  };
  for (const TCase& c : cases) {
    const TPictureStartSize start = PicturePreviewStartSize(c.picture, screen);
    EXPECT_EQ(start.client, c.client) << c.picture.width() << " x " << c.picture.height();
    EXPECT_EQ(start.maximized, c.maximized) << c.picture.width() << " x " << c.picture.height();
  }
}

TEST_F(PreviewWindowsTest, ResizingKeepsThePicturesProportions) {
  const QSize picture(200, 100);
  const QSize largest(1000, 700);
  struct TCase {
    const char* what;
    QSize proposed;
    QSize snapped;
  };
  // Each proposal is compared with the current 206 × 106, and a side that has not changed does not
  // decide. 156 × 106 leaves 150 for the picture's width, hence 75 for its height and 81 with the
  // frame. At the corner the factors are 300 / 200 = 1.5 and 70 / 100 = 0.7, and 1.5 wins. Beyond
  // the largest, 994 across gives 497 down, hence 503.
  const TCase cases[] = {
      {"right edge narrower: lower too", {156, 106}, {156, 81}},
      {"bottom edge higher: narrower too", {206, 66}, {126, 66}},
      {"corner: the larger factor", {306, 76}, {306, 156}},
      {"beyond the largest: both fit", {1206, 106}, {1000, 503}},
      {"never narrower than 120", {60, 106}, {120, 63}},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(ProportionalClientSize(picture, QSize(206, 106), c.proposed, largest), c.snapped)
        << c.what;
  }
}

TEST_F(PreviewWindowsTest, SizeableWindowStartsAtThePicturesSizeOrMaximized) {
  const QImage small = SolidPicture(200, 100);
  TImagePreviewForm form(small, u"", true);
  form.Start();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_EQ(form.size(), QSize(206, 106));
  EXPECT_FALSE(form.isMaximized());
  EXPECT_EQ(form.ShownPictureRect(), QRect(3, 3, 200, 100));
  EXPECT_EQ(form.windowTitle(), "Preview (zoom: 100%)");

  // Twice the screen each way: the frame takes some room too, so the zoom has to end up below 50
  // %.
  const QImage large = SolidPicture(Screen().width() * 2, Screen().height() * 2);
  TImagePreviewForm big(large, u"", true);
  big.Start();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&big));
  EXPECT_TRUE(BecomesMaximized(big));
  EXPECT_LT(big.Zoom(), 50);
  EXPECT_GT(big.Zoom(), 0);
  EXPECT_EQ(big.windowTitle(), QString("Preview (zoom: %1%)").arg(big.Zoom()));

  const QImage narrow = SolidPicture(30, 20);
  TImagePreviewForm thin(narrow, u"", true);
  thin.Start();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&thin));
  EXPECT_EQ(thin.width(), 120);
  // The minimum of 120 less 3 pixels of frame on either side; 114 / 30 is the 380 % in the title.
  EXPECT_EQ(thin.ShownPictureRect().width(), 114);
  EXPECT_EQ(thin.windowTitle(), "Preview (zoom: 380%)");
}

TEST_F(PreviewWindowsTest, ResizedWindowSnapsToTheProportionsAndShowsTheZoom) {
  const QImage picture = SolidPicture(200, 100);
  TImagePreviewForm form(picture, u"", true);
  form.Start();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  // Narrower than the minimum on purpose: the width is raised to 120, which leaves 114 × 57 for
  // the picture and makes the window 63 high. The correction may come after the resize itself,
  // hence the wait.
  form.resize(106, 106);  // the right edge dragged to the left
  EXPECT_TRUE(QTest::qWaitFor([&] { return form.size() == QSize(120, 63); })) << form.width()
                                                                             << " x " << form.height();
  const QRect shown = form.ShownPictureRect();
  // Whole pixels round the sides, so the 2:1 proportion is checked with a little slack.
  EXPECT_NEAR(shown.width(), 2 * shown.height(), 2);
  EXPECT_EQ(form.windowTitle(), QString("Preview (zoom: %1%)").arg(shown.width() * 100 / 200));
  // Esc closes.
  QTest::keyClick(&form, Qt::Key_Escape);
  EXPECT_FALSE(form.isVisible());
}

TEST_F(PreviewWindowsTest, BorderlessWindowScrollsByKeysAndClosesOnAClick) {
  // Half as wide as the screen and three times as high, so that only the vertical bar gets a
  // range.
  const QImage picture = SolidPicture(Screen().width() / 2, Screen().height() * 3);
  TImagePreviewForm form(picture, u"", false);
  form.Start();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_TRUE(BecomesMaximized(form));
  EXPECT_EQ(form.ShownPictureRect().size(), picture.size());
  QScrollBar* bar = form.ScrollBox()->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  EXPECT_EQ(form.ScrollBox()->horizontalScrollBar()->maximum(), 0);
  QTest::keyClick(form.ScrollBox(), Qt::Key_End);
  EXPECT_EQ(bar->value(), bar->maximum());
  QTest::keyClick(form.ScrollBox(), Qt::Key_Up);
  EXPECT_EQ(bar->value(), bar->maximum() - bar->singleStep());
  // The picture is three screens high, yet one Page Up from just above the end is expected to land
  // at the very top, not one page higher.
  QTest::keyClick(form.ScrollBox(), Qt::Key_PageUp);
  EXPECT_EQ(bar->value(), 0);
  // The click goes to the widget inside the scroll area, where a user's click on the picture would
  // land. It has to come last, because it closes the window.
  QTest::mouseClick(form.ScrollBox()->widget(), Qt::LeftButton);
  EXPECT_FALSE(form.isVisible());
}

// ---- The previewer ------------------------------------------------------------------------

std::u16string PreviewTestPath(const std::filesystem::path& path) {
  return Utf8ToUtf16(path.string());
}

class DocumentPreviewerTest : public PreviewWindowsTest {
 protected:
  // Writes a page of 5760 × 4320 twips, which is 4 × 3 inches at 1440 twips to the inch, with
  // half-inch margins that leave 3 inches for the text. The stream is a temporary, so the file is
  // closed before the path is returned. Writing the same name again replaces the file.
  std::filesystem::path WriteRtf(const char* name, const std::string& body) {
    const std::filesystem::path path = std::filesystem::path(dir_.path().toStdString()) / name;
    std::ofstream(path) << "{\\rtf1\\ansi\\paperw5760\\paperh4320\\margl720\\margr720"
                           "\\margt720\\margb720{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs24 "
                        << body << "}";
    return path;
  }
  QTemporaryDir dir_;
};

TEST_F(DocumentPreviewerTest, AFailedOpenKeepsNoDocument) {
  TDocPreviewer previewer;
  ASSERT_TRUE(previewer.Open(PreviewTestPath(WriteRtf("a.rtf", "first")), kDetectFormat));
  EXPECT_TRUE(previewer.Loaded());
  // A file that is not there, and one that is not RTF though RTF was named:
  // neither asks, and the document opened before is gone too.
  const std::filesystem::path text = std::filesystem::path(dir_.path().toStdString()) / "b.rtf";
  std::ofstream(text) << "plain words";
  // Each round first opens a good file, so that a previewer without a document afterwards shows
  // that the failed open dropped it, and not that there was none to begin with.
  for (const std::filesystem::path& path : {text.parent_path() / "missing.rtf", text}) {
    ASSERT_TRUE(previewer.Open(PreviewTestPath(WriteRtf("a.rtf", "again")), kDetectFormat));
    EXPECT_FALSE(previewer.Open(PreviewTestPath(path), kFormatRTF)) << path;
    EXPECT_FALSE(previewer.Loaded()) << path;
    EXPECT_EQ(previewer.Doc(), nullptr);
  }
  // With no document, rendering has to leave the caller's bitmap as it was.
  QImage untouched(10, 10, QImage::Format_RGB32);
  untouched.fill(Qt::red);
  previewer.RenderPage(untouched, false);
  EXPECT_EQ(untouched.pixel(5, 5), QColor(Qt::red).rgb());
}

TEST_F(DocumentPreviewerTest, TheFirstPageSizesOrFillsTheBitmap) {
  TDocPreviewer previewer;
  ASSERT_TRUE(previewer.Open(PreviewTestPath(WriteRtf("p.rtf", "one\\page two")), kDetectFormat));
  const std::int32_t margin = PreviewPageMargin();
  // A null image: without fitting, RenderPage gives the bitmap its size.
  QImage bitmap;
  previewer.RenderPage(bitmap, false);
  // 4 × 3 inches at 100 %.
  EXPECT_EQ(bitmap.size(), QSize(384 + 2 * margin, 288 + 2 * margin));

  // Fit: the bitmap keeps its size; the text width (3 inches) fills it.
  QImage thumbnail(144, 100, QImage::Format_RGB32);
  previewer.RenderPage(thumbnail, true);
  EXPECT_EQ(thumbnail.size(), QSize(144, 100));
  // Columns are searched from the left, so the first dark pixel found is the leftmost. The value
  // -1 means no ink and would pass the upper limit below, so the lower limit is checked too.
  int firstInk = -1;
  for (int x = 0; x < thumbnail.width() && firstInk < 0; ++x) {
    for (int y = 0; y < thumbnail.height(); ++y) {
      if (qGray(thumbnail.pixel(x, y)) < 128) {
        firstInk = x;
        break;
      }
    }
  }
  EXPECT_GE(firstInk, 0);
  EXPECT_LE(firstInk, 4) << "the text starts at the bitmap's left edge";

  // With no size given, the page comes out as large as in the unfitted rendering above.
  EXPECT_EQ(PreviewFirstPage(PreviewTestPath(WriteRtf("q.rtf", "x")), kDetectFormat, {}).size(),
            bitmap.size());
  EXPECT_TRUE(PreviewFirstPage(u"/no/such/file.rtf", kDetectFormat, {50, 50}).isNull());
}

// ---- Pictures drawn centred -------------------------------------------------------------

TEST_F(PreviewWindowsTest, PicturesAreDrawnCentredAndReduced) {
  QWidget control;
  control.resize(100, 60);
  control.setPalette(QPalette(Qt::white));
  control.setAutoFillBackground(true);
  const auto drawn = [&](const QImage* picture) {
    // A new QImage has undefined pixels, so the drawing must also paint the background around the
    // picture for the searches below to mean anything.
    QImage canvas(control.size(), QImage::Format_RGB32);
    QPainter painter(&canvas);
    DrawCentredPicture(painter, picture, control);
    // The painter must let go of the canvas before the image is handed back.
    painter.end();
    return canvas;
  };
  // The rectangle the picture's colour covers.
  const auto covered = [](const QImage& canvas) {
    // Starts null, and uniting a null rectangle with another gives the other, so the box grows
    // from the first matching pixel to the bounds of all of them.
    QRect box;
    for (int y = 0; y < canvas.height(); ++y) {
      for (int x = 0; x < canvas.width(); ++x) {
        if (canvas.pixel(x, y) == QColor(30, 90, 160).rgb()) box |= QRect(x, y, 1, 1);
      }
    }
    return box;
  };
  struct TCase {
    QSize picture;
    QRect shown;
  };
  // 400 × 60 is four times too wide and becomes 100 × 15, with its top at (60 - 15) / 2, rounded
  // down to 22. 1000 × 3 reduced by 10 would be less than a pixel high; it is kept at 2, with its
  // top at 29.
  const TCase cases[] = {
      {{40, 20}, {30, 20, 40, 20}},   // fits: its own size, centred
      {{100, 60}, {0, 0, 100, 60}},   // just fits
      {{400, 60}, {0, 22, 100, 15}},  // reduced by 4
      {{1000, 3}, {0, 29, 100, 2}},   // at least 2 pixels high
  };
  for (const TCase& c : cases) {
    const QImage picture = SolidPicture(c.picture.width(), c.picture.height());
    EXPECT_EQ(covered(drawn(&picture)), c.shown) << c.picture.width() << " x " << c.picture.height();
  }
  // No picture, or an empty one: "(None)", centred.
  const QImage empty;
  // The cast gives both list elements the same type; a bare nullptr beside a pointer would not let
  // the list's type be deduced.
  for (const QImage* none : {static_cast<const QImage*>(nullptr), &empty}) {
    const QImage canvas = drawn(none);
    QRect ink;
    for (int y = 0; y < canvas.height(); ++y) {
      for (int x = 0; x < canvas.width(); ++x) {
        if (qGray(canvas.pixel(x, y)) < 128) ink |= QRect(x, y, 1, 1);
      }
    }
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_NEAR(ink.center().x(), 50, 3);
    EXPECT_NEAR(ink.center().y(), 30, 3);
  }
}

// ---- The document preview -----------------------------------------------------------------

TEST_F(DocumentPreviewerTest, DocumentPreviewScrollsItsPagesAndClosesOnEsc) {
  // The form gets a reference to this previewer's document, so the previewer is declared first and
  // is destroyed after the form.
  TDocPreviewer previewer;
  std::string body;
  // Six page breaks make seven pages, the last one empty.
  for (int k = 0; k < 6; ++k) body += "page\\page ";
  ASSERT_TRUE(previewer.Open(PreviewTestPath(WriteRtf("m.rtf", body)), kDetectFormat));
  TDocPreviewForm form(*previewer.Doc());
  form.Start();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  ASSERT_EQ(form.PageRects().size(), 7u);
  QScrollBar* bar = form.VerticalBar();
  const int view = bar->height();
  // At the end of the range the last page's bottom margin touches the bottom of the view.
  // QRect::bottom() is the last row inside the rectangle, hence the + 1.
  EXPECT_EQ(bar->maximum(), form.PageRects().back().bottom() + 1 + PreviewPageMargin() - view);
  EXPECT_EQ(bar->pageStep(), view * 9 / 10);
  EXPECT_EQ(bar->singleStep(), view / 20);
  QTest::keyClick(&form, Qt::Key_PageDown);
  EXPECT_EQ(bar->value(), bar->pageStep());
  QTest::keyClick(&form, Qt::Key_End);
  EXPECT_EQ(bar->value(), bar->maximum());
  QTest::keyClick(&form, Qt::Key_Home);
  EXPECT_EQ(bar->value(), 0);
  // The first page is drawn white on the surround, framed.
  const QImage shown = form.grab().toImage();
  const QRect first = form.PageRects().front();
  // PageRects() leaves out the centring: a page is shifted by half of what remains beside it and
  // its margins, left of the scroll bar, and not at all when nothing remains.
  const int centring = std::max(0, (form.VerticalBar()->x() - (first.width() + 2 * PreviewPageMargin())) / 2);
  const QPoint inside(first.left() + centring + 2, first.top() + 2);
  // The grabbed image is in device pixels, so at scale 2 the point has to be doubled. Two pixels
  // inward is past the page's frame.
  EXPECT_EQ(QColor(shown.pixel(inside * shown.devicePixelRatio())), QColor(Qt::white));
  QTest::keyClick(&form, Qt::Key_Escape);
  EXPECT_FALSE(form.isVisible());
}

}  // namespace
}  // namespace qm
