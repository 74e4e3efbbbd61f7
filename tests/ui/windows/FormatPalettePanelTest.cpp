// The Format Palette's samples and panel: a sample's size is kept within
// 14 points, the brush's entry is framed in red, and the panel's list,
// highlight and move buttons follow the palette (with a picture to look at).
#include <QCheckBox>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/Formats.h"
#include "core/Styles.h"
#include "editing/FormattingWorkers.h"
#include "platform/gui/QtCanvas.h"
#include "support/ScriptedCommandContext.h"
#include "support/TestServices.h"
#include "ui/UiTestSupport.h"
#include "ui/commands/CommandRoutines.h"
#include "ui/commands/FormatPalette.h"
#include "ui/windows/FormatPaletteDrawing.h"
#include "ui/windows/FormatPalettePanel.h"

namespace qm {
namespace {

class FormatPalettePanelTest : public testing::TWithTestServices, public ::testing::Test {
 protected:
  void SetUp() override {
    auto made = std::make_unique<TFormatPalette>();
    palette_ = made.get();
    SetFormatPalette(std::move(made));
  }
  void TearDown() override { SetFormatPalette(nullptr); }

  // The width the sample of the entry needs.
  int Measured(int index) {
    QImage image(10, 10, QImage::Format_ARGB32);
    QPainter painter(&image);
    return DrawPaletteItem(index, painter, QRect(), 1, false, false);
  }

  // A picture of the entry's row, as the list draws it.
  QImage Row(int index, bool selected) {
    QImage image(220, PaletteItemHeight(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    DrawPaletteItem(index, painter, image.rect(), 1, false, selected);
    return image;
  }

  testing::TScriptedCommandContextScope context_;
  TFormatPalette* palette_ = nullptr;
};

TEST_F(FormatPalettePanelTest, ASampleIsDrawnAtFourteenPointsAtMost) {
  // Entries 2, 3 and 4 become the same bold "Sample" at 40, 14 and 12 points.
  for (const auto& [index, halfPoints] : {std::pair{2, 80}, {3, 28}, {4, 24}}) {
    TStyle& entry = palette_->Entry(index);
    entry.name = u"Sample";
    entry.charFormat = palette_->Entry(2).charFormat;
    entry.charFormat[kCharSize] = halfPoints;
  }
  EXPECT_EQ(Measured(2), Measured(3));
  EXPECT_GT(Measured(3), Measured(4));
  EXPECT_GT(Measured(4), 10) << "the width is the text's and the margin";
}

TEST_F(FormatPalettePanelTest, TheBrushEntryIsFramedInRedAndTheHighlightInBlue) {
  const QImage plain = Row(2, false);
  EXPECT_EQ(plain.pixelColor(0, 0), platform::ToQColor(0xFFFFFF)) << "the window colour";
  EXPECT_EQ(Row(2, true).pixelColor(1, 5), QColor(Qt::blue));
  SetMouseMode(kMouseModeFormatBrush);
  palette_->PickPaletteFormatForBrush(2);
  ASSERT_EQ(MouseMode(), kMouseModeFormatBrush);
  const QImage brushed = Row(2, false);
  EXPECT_EQ(brushed.pixelColor(1, 5), QColor(Qt::red));
  EXPECT_EQ(brushed.pixelColor(2, 5), QColor(Qt::red));
  EXPECT_NE(Row(3, false).pixelColor(1, 5), QColor(Qt::red)) << "another entry";
  SetMouseMode(kMouseModeFormatBrush);
}

TEST_F(FormatPalettePanelTest, ThePanelFollowsThePaletteAndMovesTheHighlightedEntry) {
  palette_->Entry(1).charFormat[kCharSize] = 80;  // drawn at 14 points
  TFormatPalManager panel(*palette_);
  palette_->Host().entriesChanged = [&panel] { panel.Refresh(); };
  panel.resize(240, 420);
  panel.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
  TFormatPalListBox& list = panel.List();
  EXPECT_EQ(list.count(), 22);
  EXPECT_EQ(list.currentRow(), 0);
  EXPECT_FALSE(panel.MoveUpButton().isEnabled());
  EXPECT_TRUE(panel.MoveDownButton().isEnabled());
  uitest::SaveForLooking(panel.grab(), "format-palette-panel" + uitest::ScaleSuffix());

  QTest::mouseClick(&panel.MoveDownButton(), Qt::LeftButton);
  EXPECT_EQ(palette_->EntryName(1), u"Bold");
  EXPECT_EQ(palette_->EntryName(2), u"No formatting");
  EXPECT_EQ(palette_->HighlightedIndex(), 2);
  EXPECT_EQ(list.currentRow(), 1);
  EXPECT_TRUE(panel.MoveUpButton().isEnabled());
  EXPECT_TRUE(palette_->Changed());

  // Choosing a row highlights its entry; an added entry shows at once.
  list.setCurrentRow(21);
  EXPECT_EQ(palette_->HighlightedIndex(), 22);
  EXPECT_FALSE(panel.MoveDownButton().isEnabled());
  palette_->AddPaletteFormat();
  EXPECT_EQ(list.count(), 23);
  EXPECT_EQ(list.currentRow(), 22);

  // "Popup descriptions" gives the hint of the entry under the pointer.
  const QPoint overBold = list.visualItemRect(list.item(0)).center();
  EXPECT_TRUE(list.HintAt(overBold).isEmpty());
  panel.PopupDescriptions().click();
  EXPECT_TRUE(PaletteHintsOn());
  EXPECT_EQ(list.HintAt(overBold).left(4), "Bold");
}

}  // namespace
}  // namespace qm
