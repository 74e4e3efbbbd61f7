// Pictures of the palette grid with its specials and custom row, the colour
// combo box, the Customize Colors dialog and the character map with its
// preview, in a light and a dark colour mode, compared with golden pictures
// (the suite runs again at scale 2).
#include <QCursor>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include "core/ColorModes.h"
#include "platform/gui/GuiPaintSupport.h"
#include "support/TestServices.h"
#include "ui/UiTestSupport.h"
#include "ui/controls/CharacterMap.h"
#include "ui/controls/ColorPalette.h"
#include "ui/controls/CustomizeColors.h"
#include "ui/controls/FakeSymbolDialog.h"
#include "ui/toolbars/ToolbarGlyphs.h"

namespace qm {
namespace {

// Builds each control with fixed colours, grabs it as an image and compares that with a golden
// picture, once per colour mode. UseColourMode has to come before the controls of a pass are made
// and drawn. Shot shows and grabs a widget; the character map is put together by hand because its
// preview is a window of its own.
class PaletteControlsPicturesTest : public testing::TWithTestServices, public ::testing::Test {
 protected:
  // The bar colours are brought up to date after the new mode is active, since they follow from
  // it.
  void UseColourMode(bool dark) {
    TColorMode mode = CurrentColorMode();
    mode.color = dark ? 0x202020 : 0xFFFFFF;
    ActivateColorMode(mode);
    UpdateBarColours();
  }

  // For "color-combo" in the dark mode the name is "color-combo-dark" followed by the scale
  // suffix.
  void Compare(const QImage& picture, const char* what, bool dark) {
    const QString name =
        QString("%1-%2%3").arg(what, dark ? "dark" : "light", uitest::ScaleSuffix());
    EXPECT_TRUE(painttest::MatchesGoldenIn(painttest::GoldenFolderBeside(__FILE__), picture,
                                           name.toUtf8().constData()));
    uitest::SaveForLooking(QPixmap::fromImage(picture), name);
  }

  static QImage Shot(QWidget& widget) {
    // No button under the pointer shows hot.
    QCursor::setPos(-1000, -1000);
    widget.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&widget));
    return widget.grab().toImage();
  }
};

TEST_F(PaletteControlsPicturesTest, PaletteComboAndCustomizeColors) {
  UserColorPalette() = {kPalAutomaticColor};
  // The shifted values still hold the higher bytes, so this relies on MakeRgb using the low byte
  // of each argument.
  for (std::uint32_t rgb : {0x000000u, 0x808080u, 0xFF0000u, 0x00FF00u, 0x0000FFu, 0xFFFF00u,
                            0x00FFFFu, 0xFF00FFu, 0xFFFFFFu, 0x800000u, 0x008080u})
    UserColorPalette().push_back(MakeRgb(rgb >> 16, rgb >> 8, rgb));
  for (const bool dark : {false, true}) {
    UseColourMode(dark);
    TColorPal pal;
    pal.specialCaptions = {"Automatic", "No Color"};
    pal.specialValues = {kPalAutomaticColor, kPalCaptionOnly};
    pal.specialSwatches = {kPalAutomaticColor, kPalCaptionOnly};
    pal.showSpecial2 = true;
    // Not one of the user's colours above, so it has to appear as a custom one.
    pal.value = MakeRgb(0x12, 0x80, 0xC0);
    pal.BuildColorPalette();
    Compare(Shot(pal), "color-palette", dark);

    QWidget holder;
    holder.resize(150, 64);
    // The holder owns both combo boxes and deletes them at the end of the pass.
    auto* colour = new TColorPalComboBox(&holder);
    colour->setGeometry(4, 4, 140, 24);
    colour->SetValue(MakeRgb(0x12, 0x80, 0xC0));
    auto* special = new TColorPalComboBox(&holder);
    special->setGeometry(4, 34, 140, 24);
    special->Pal().specialCaptions = {"Automatic", ""};
    special->SetValue(kPalAutomaticColor);
    Compare(Shot(holder), "color-combo", dark);

    TEditColPalForm form;
    form.LoadPalette(UserColorPalette());
    // The list leaves out the automatic entry, so row 2 is 0xFF0000. With neighbours on both
    // sides, it can be moved up or down.
    form.List().setCurrentRow(2);
    Compare(Shot(form), "customize-colors", dark);
  }
}

TEST_F(PaletteControlsPicturesTest, CharacterMapWithPreview) {
  for (const bool dark : {false, true}) {
    UseColourMode(dark);
    // Declared before the map, which refers to it, and so destroyed after it.
    testing::TFakeSymbolDialog owner;
    TCharMap map(owner);
    owner.all = &map;
    map.fontName = u"DejaVu Sans";
    // The cells depend on the font, so they are measured once its name is set.
    map.MeasureCells();
    map.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&map));
    map.setFocus();
    map.SelectIndex(40, kNoRowHint);  // 'H', its preview shown
    ASSERT_TRUE(owner.preview.isVisible());
    const QImage grid = map.grab().toImage();
    const QImage preview = owner.preview.grab().toImage();
    QImage picture(grid.size(), QImage::Format_RGB32);
    // With the ratio set, the painter works in the widget's own coordinates at any scale.
    picture.setDevicePixelRatio(grid.devicePixelRatio());
    QPainter painter(&picture);
    painter.drawImage(QPoint(0, 0), grid);
    // The preview's position is on the screen and is turned into the map's coordinates.
    painter.drawImage(map.mapFromGlobal(owner.preview.pos()), preview);
    painter.end();
    Compare(picture, "character-map", dark);
  }
}

}  // namespace
}  // namespace qm
