// List previews: how many levels fit, where they start, what a full preview
// would need, how picture bullets are sized, and the pictures themselves.
#include "dialogs/ListPreview.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "document/AutoLists.h"
#include "document/DocGraphic.h"
#include "document/Document.h"
#include "document/Shapes.h"
#include "platform/gui/GuiPaintSupport.h"
#include "support/FreshProgramState.h"
#include "ui/UiTestSupport.h"
#include "ui/commands/ListGallery.h"

namespace qm::test {
namespace {

// Rows are filled by position, so a new field has to go into the same place in each row of cases.
// Of the two similar fields, shown goes in as the number of levels asked for, and levels is the
// number that must come out.
struct TLayoutCase {
  const char* name;
  std::int32_t width, height, lineHeight;
  bool single;
  std::int32_t current, shown, neededWidth;
  // Expected:
  std::int32_t levels;
  bool tooSmall;
  std::int32_t pitch, first, offset, fullWidth, fullHeight;
  bool truncated;
};

// The expected heights follow from a margin of 7 above and below and two line heights per level.
// Nine levels of 16 pixels need 14 + 9 * 32 = 302, and starting at level 5 gives an offset of 5 *
// 32 = 160. A simple list stretches its pitch instead: (170 - 14) / 8 is 19.5, cut to 19 for four
// rows.
TEST(ListPreviewTest, LevelsShownFirstLevelAndFullSize) {
  constexpr std::int32_t none = kPreviewNoLevel;
  constexpr std::int32_t automatic = kPreviewAutoLevels;
  // Margin 7: four levels of 16 pixels fill 142 pixels exactly.
  const TLayoutCase cases[] = {
      {"outline at level 7 in four levels", 120, 142, 16, false, 7, automatic, 60,
       4, false, 16, 5, 160, 140, 302, true},
      {"outline too low for two levels", 120, 40, 16, false, 3, automatic, 60,
       2, true, 16, 3, 96, 140, 302, true},
      {"outline at level 1 keeps level 0 shown", 120, 142, 16, false, 1, automatic, 60,
       4, false, 16, 0, 0, 140, 302, true},
      {"nine levels fit", 120, 302, 16, false, 8, automatic, 60,
       9, false, 16, 0, 0, 120, 302, false},
      {"simple list spreads its rows", 120, 170, 16, true, none, automatic, 60,
       4, false, 19, 0, 0, 120, 170, false},
      {"simple list too narrow", 100, 170, 16, true, none, automatic, 120,
       4, false, 19, 0, 0, 154, 170, true},
      {"simple list never shows fewer than two rows", 120, 30, 16, true, 0, automatic, 60,
       2, true, 16, 0, 0, 140, 78, true},
      {"one level asked for", 69, 69, 16, true, none, 1, 20,
       1, false, 27, 0, 0, 69, 122, false},
  };
  for (const TLayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    TListPreviewGeometry g;
    g.width = c.width;
    g.height = c.height;
    g.margin = 7;
    g.lineHeight = c.lineHeight;
    g.singleLevel = c.single;
    g.currentLevel = c.current;
    g.levelsShown = c.shown;
    g.levelWidths.fill(c.neededWidth);
    const TListPreviewLayout layout = LayOutListPreview(g);
    EXPECT_EQ(layout.shown, c.levels);
    EXPECT_EQ(layout.tooSmall, c.tooSmall);
    EXPECT_EQ(layout.pitch, c.pitch);
    EXPECT_EQ(layout.first, c.first);
    EXPECT_EQ(layout.metrics.offset, c.offset);
    EXPECT_EQ(layout.metrics.neededWidth, c.fullWidth);
    EXPECT_EQ(layout.metrics.neededHeight, c.fullHeight);
    EXPECT_EQ(layout.metrics.truncated, c.truncated);
  }
}

// The font size sets the height, at about 0.85 of its pixels, and the twips only give the
// proportions: 16 gives 13.6, rounded to 14, and 2 gives 1.7, rounded to 2. What exceeds the box
// shrinks in proportion, so 452 by 113 becomes 60 by 15.
TEST(ListPreviewTest, PictureBulletsFitTheirBox) {
  struct TCase {
    std::int32_t fontPixels, widthTwips, heightTwips;
    QSize box, expected;
  };
  const TCase cases[] = {
      // 100 points on a 96-dpi screen: 113 pixels high, 452 wide before fitting.
      {133, 4 * 1440, 1440, {60, 60}, {60, 15}},
      {16, 720, 720, {60, 60}, {14, 14}},
      {2, 720, 720, {60, 60}, {2, 2}},
      {133, 720, 720, {62, 62}, {62, 62}},
      // No height to keep the proportions by: no picture at all.
      {16, 720, 0, {60, 60}, {}},
      {16, 0, 720, {60, 60}, {}},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(PictureBulletPreviewSize(c.fontPixels, c.widthTwips, c.heightTwips, c.box), c.expected)
        << c.fontPixels << " " << c.widthTwips << "x" << c.heightTwips;
  }
}

// Paints a ring and returns it as PNG bytes. The 6-pixel pen reaches 3 pixels beyond its
// rectangle, from 1 to 31, so the ring stays whole within 32 pixels. White is filled in first
// because a new QImage holds uninitialised pixels.
std::vector<std::uint8_t> RingPng() {
  QImage ring(32, 32, QImage::Format_RGB32);
  ring.fill(Qt::white);
  {
    // The inner block ends the painter before the image is saved, so all drawing is finished by
    // then.
    QPainter painter(&ring);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x20, 0x60, 0xC0), 6));
    painter.drawEllipse(QRectF(4, 4, 24, 24));
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  ring.save(&buffer, "PNG");
  return {bytes.begin(), bytes.end()};
}

class ListPreviewPicturesTest : public qm::testing::TWithFreshProgramState, public ::testing::Test {};

// One strip of the previews users meet most: a numbered entry, an outline
// shown at level 7, a picture bullet, a mixed selection and the default mark.
TEST_F(ListPreviewPicturesTest, TheGalleryStrip) {
  TDoc doc(true);
  doc.InitNewDocument();
  const TListGallery& gallery = LoadListGallery();
  const TAutoList& numbered = *gallery.kinds[kListKindNumbered][0];
  const TAutoList& outline = *gallery.kinds[kListKindOutline][1];
  const TAutoList& bulleted = *gallery.kinds[kListKindBulleted][0];

  // The document owns the shape and the list only points to it, so doc has to outlive the drawing
  // of pictured.
  doc.Shapes.push_back(std::make_unique<TShape>());
  TShape& picture = *doc.Shapes.back();
  ASSERT_TRUE(picture.graphic.AttachData(kGraphicPng, RingPng()));
  picture.props.naturalWidth = picture.props.naturalHeight = 32 * 15;
  auto pictured = NewAutoListFrom(bulleted);
  pictured->Level(0).pictureBullet = &picture;

  const QSize cell(120, 170);
  const qreal ratio = qApp->devicePixelRatio();
  // The size is in device pixels: at a ratio of 2 the five cells take 1200 by 340. Setting the
  // ratio on the image lets the drawing below keep to logical coordinates.
  QImage strip(QSize(cell.width() * 5, cell.height()) * ratio, QImage::Format_RGB32);
  strip.setDevicePixelRatio(ratio);
  // Magenta shows up in the picture wherever a preview leaves part of its cell unpainted.
  strip.fill(Qt::magenta);
  TListPreviewMetrics outlineMetrics;
  {
    QPainter painter(&strip);
    const auto cellAt = [&](int i) { return QRect(QPoint(cell.width() * i, 0), cell); };
    // One request serves all five cells, so what a cell sets must be reset before the next one:
    // otherwise level 7, the metrics pointer or the mixed state would carry over.
    TListPreviewRequest request;
    request.document = &doc;
    request.background = 0xFFFFFF;
    request.list = &numbered;
    DrawListPreview(request, painter, cellAt(0));
    request.list = &outline;
    request.currentLevel = 7;
    request.metrics = &outlineMetrics;
    DrawListPreview(request, painter, cellAt(1));
    request.metrics = nullptr;
    request.currentLevel = kPreviewNoLevel;
    request.list = pictured.get();
    DrawListPreview(request, painter, cellAt(2));
    request.list = nullptr;
    request.mixed = true;
    DrawListPreview(request, painter, cellAt(3));
    request.mixed = false;
    request.list = &bulleted;
    request.flags = kPreviewDefaultMark;
    DrawListPreview(request, painter, cellAt(4));
  }
  // The outline shows its last levels, level 7 among them, cut off below.
  EXPECT_TRUE(outlineMetrics.truncated);
  // An offset above 0 means that the first levels are scrolled out of view to make room for level
  // 7.
  EXPECT_GT(outlineMetrics.offset, 0);
  EXPECT_GT(outlineMetrics.neededHeight, cell.height());

  const QString name = "list-previews" + uitest::ScaleSuffix();
  EXPECT_TRUE(painttest::MatchesGoldenIn(painttest::GoldenFolderBeside(__FILE__), strip,
                                         name.toUtf8().constData()));
  uitest::SaveForLooking(QPixmap::fromImage(strip), name);
}

}  // namespace
}  // namespace qm::test
