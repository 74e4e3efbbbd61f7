// The character map under a fake symbol dialog: a font's codes as fontconfig
// lists them, the scroll bar for a number of codes, keys, clicks beside the
// cells, a held button with its preview, and the favourites where one code
// in two fonts is two cells.
#include "ui/controls/CharacterMap.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/fonts/FontCharacters.h"
#include "ui/controls/FakeSymbolDialog.h"
#include "support/TestServices.h"

namespace qm {
namespace {

class CharacterMapTest : public testing::TWithTestServices, public ::testing::Test {
 protected:
  CharacterMapTest() : map_(owner_) {
    owner_.all = &map_;
    map_.fontName = u"DejaVu Sans";
  }

  // `count` codes from U+0100 on.
  void UseCodes(int count) {
    std::vector<std::uint32_t> codes;
    for (int k = 0; k < count; ++k) codes.push_back(0x100 + static_cast<std::uint32_t>(k));
    map_.explicitCodes = codes;
    map_.MeasureCells();
  }

  QPoint CellCentre(int column, int row) const {
    return QPoint(column * map_.CellWidth() + map_.CellWidth() / 2,
                  row * map_.CellHeight() + map_.CellHeight() / 2);
  }

  testing::TFakeSymbolDialog owner_;
  TCharMap map_;
};

// fontconfig's "20-7e a0-17f ..." as single codes.
std::vector<std::uint32_t> ParseCharset(const QString& text) {
  std::vector<std::uint32_t> codes;
  for (const QString& range : text.split(' ', Qt::SkipEmptyParts)) {
    const QStringList ends = range.split('-');
    const std::uint32_t first = ends[0].toUInt(nullptr, 16);
    const std::uint32_t last = ends.size() > 1 ? ends[1].toUInt(nullptr, 16) : first;
    for (std::uint32_t code = first; code <= last; ++code) codes.push_back(code);
  }
  return codes;
}

TEST_F(CharacterMapTest, AFontsCodesAreThoseFontconfigLists) {
  if (QStandardPaths::findExecutable("fc-query").isEmpty())
    GTEST_SKIP() << "fc-query is not installed";
  QProcess match;
  match.start("fc-match", {"--format=%{file}", "DejaVu Sans"});
  ASSERT_TRUE(match.waitForFinished());
  const QString file = QString::fromUtf8(match.readAllStandardOutput());
  ASSERT_FALSE(file.isEmpty());
  QProcess query;
  query.start("fc-query", {"--format=%{charset}", file});
  ASSERT_TRUE(query.waitForFinished());
  const std::vector<std::uint32_t> listed =
      ParseCharset(QString::fromUtf8(query.readAllStandardOutput()));
  ASSERT_GT(listed.size(), 1000u);
  EXPECT_EQ(platform::FontCharacterCodes("DejaVu Sans"), listed);
}

TEST_F(CharacterMapTest, TheScrollBarCoversTheRowsBeyondThoseShown) {
  UseCodes(300);
  EXPECT_EQ(map_.TotalRows(), 19);
  TCharMapScrollBar& bar = map_.ScrollBar();
  EXPECT_TRUE(bar.Bar().isEnabled());
  EXPECT_EQ(bar.Minimum(), 0);
  EXPECT_EQ(bar.Maximum(), 18);
  EXPECT_EQ(bar.PageSize(), 5);
  EXPECT_EQ(bar.LargeChange(), 4);
  bar.Bar().triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(bar.Position(), 4) << "a page of the track is the large change";
  // A bar whose thumb reaches the maximum: a position that would leave an
  // empty page goes back to the last full one.
  bar.Bar().setMaximum(18);
  bar.SetPosition(16);
  EXPECT_EQ(map_.TopRow(), 14);
  EXPECT_EQ(bar.Position(), 14);

  UseCodes(60);
  EXPECT_FALSE(map_.ScrollBar().Bar().isEnabled());
  EXPECT_EQ(map_.TotalRows(), 5);
}

TEST_F(CharacterMapTest, KeysMoveTheSelection) {
  UseCodes(300);  // 18 full rows and 12 cells in the last
  struct TRow {
    int from;
    Qt::Key key;
    int to;
    int top;
  };
  const TRow rows[] = {
      {50, Qt::Key_Home, 0, 0},        {16, Qt::Key_Up, 0, 0},
      {5, Qt::Key_Up, 5, 0},           {0, Qt::Key_Left, 0, 0},
      {1, Qt::Key_Left, 0, 0},         {0, Qt::Key_Right, 1, 0},
      {0, Qt::Key_Down, 16, 0},        {70, Qt::Key_Down, 86, 1},
      // The row below is shorter: the last cell.
      {284, Qt::Key_Down, 299, 14},    {290, Qt::Key_Down, 290, 14},
      {299, Qt::Key_Right, 299, 14},   {3, Qt::Key_End, 299, 14},
      {0, Qt::Key_PageDown, 64, 4},    {200, Qt::Key_PageDown, 192, 12},
      {290, Qt::Key_PageDown, 290, 14}, {200, Qt::Key_PageUp, 128, 8},
      {20, Qt::Key_PageUp, 0, 0},
  };
  for (const TRow& row : rows) {
    map_.SelectIndex(row.from, kNoRowHint);
    QTest::keyClick(&map_, row.key);
    EXPECT_EQ(map_.SelectedIndex(), row.to) << row.from << " key " << row.key;
    EXPECT_EQ(map_.TopRow(), row.top) << row.from << " key " << row.key;
    EXPECT_EQ(owner_.code, 0x100u + static_cast<std::uint32_t>(row.to));
  }
}

TEST_F(CharacterMapTest, AClickBesideTheCellsTakesTheNearestOne) {
  UseCodes(20);  // a full row and four cells
  map_.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&map_));
  EXPECT_EQ(map_.HitTest(CellCentre(2, 3).x(), CellCentre(2, 3).y(), false), kNoCell);
  EXPECT_EQ(map_.HitTest(CellCentre(9, 2).x(), CellCentre(9, 2).y(), true), 9);
  QTest::mousePress(&map_, Qt::LeftButton, {}, CellCentre(2, 3));
  EXPECT_EQ(map_.SelectedIndex(), 18);
  EXPECT_EQ(owner_.code, 0x112u);
  // The button held: the pointer is grabbed and hidden, the preview shows.
  EXPECT_EQ(QWidget::mouseGrabber(), &map_);
  EXPECT_TRUE(map_.Tracking());
  EXPECT_TRUE(owner_.preview.isVisible());
  EXPECT_EQ(owner_.preview.Code(), 0x112u);
  QTest::mouseMove(&map_, CellCentre(15, 4));
  EXPECT_EQ(map_.SelectedIndex(), 15) << "dragging follows the nearest cell";
  QTest::mouseRelease(&map_, Qt::LeftButton, {}, CellCentre(15, 4));
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
  EXPECT_FALSE(owner_.preview.isVisible());
  EXPECT_EQ(owner_.subset, 2) << "the code's block";
  EXPECT_EQ(owner_.subsets, std::vector<std::string>{"Latin Extended-A=2"});

  // Held below the map, the selection walks down a row at a time.
  UseCodes(300);
  QTest::mousePress(&map_, Qt::LeftButton, {}, CellCentre(3, 4));
  EXPECT_EQ(map_.SelectedIndex(), 67);
  map_.AutoScroll(QPoint(10, map_.height() + 5));
  EXPECT_EQ(map_.SelectedIndex(), 83);
  EXPECT_EQ(map_.TopRow(), 1);
  QTest::mouseRelease(&map_, Qt::LeftButton, {}, CellCentre(3, 4));
  map_.AutoScroll(QPoint(10, map_.height() + 5));
  EXPECT_EQ(map_.SelectedIndex(), 83) << "only while the button is held";

  // A font without characters leaves the dialog without a code.
  UseCodes(0);
  EXPECT_EQ(owner_.code, 0u);
}

TEST_F(CharacterMapTest, OneCodeInTwoFontsIsTwoCells) {
  TCharMap favourites(owner_);
  owner_.favourites = &favourites;
  favourites.SetMixedCells({0x41, 0x41, 0x263A}, {u"DejaVu Sans", u"DejaVu Serif", u"DejaVu Sans"});
  favourites.MeasureCells();
  EXPECT_EQ(favourites.Codes().size(), 3u);
  favourites.Select(0x41, u"DejaVu Serif", kNoRowHint, false);
  EXPECT_EQ(favourites.SelectedIndex(), 1);
  favourites.SelectIndex(0, kNoRowHint);
  EXPECT_EQ(favourites.SelectedFont(), u"DejaVu Sans");
  EXPECT_EQ(owner_.active, &favourites);
  // Only the selected font's cell shows the selection.
  favourites.Select(0x41, u"DejaVu Serif", kNoRowHint, false);
  owner_.code = 0x41;
  const QImage picture = favourites.grab().toImage();
  const auto inside = [&](int column) {
    return picture.pixelColor(column * favourites.CellWidth() + 2, 2);
  };
  EXPECT_EQ(inside(0), inside(2));
  EXPECT_NE(inside(1), inside(0));
  // A code that is not listed falls back to the first cell.
  favourites.Select(0x42, u"DejaVu Serif", kNoRowHint, false);
  EXPECT_EQ(favourites.SelectedIndex(), 0);
  owner_.hex = true;
  EXPECT_EQ(favourites.FormatCharCode(0x263A), "263a");
  owner_.hex = false;
  EXPECT_EQ(favourites.FormatCharCode(0x263A), "9786");
}

}  // namespace
}  // namespace qm
