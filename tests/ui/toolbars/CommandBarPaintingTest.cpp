// The painting of command bars, compared with golden pictures at scale 1
// and 2 in a light and a dark colour mode: every button state at icon
// brightness 0 and 4, the Highlight and Font color bars, a context stripe,
// arrow parts and separators.
#include "ui/toolbars/CommandBarPainting.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ColorModes.h"
#include "core/FormatTypes.h"
#include "core/settings/ConfigMan.h"
#include "platform/gui/GuiPaintSupport.h"
#include "support/ScriptedCommandContext.h"
#include "support/TestServices.h"
#include "ui/UiTestSupport.h"
#include "ui/commands/CommandRoutines.h"
#include "ui/commands/ToolbarSets.h"
#include "ui/input/HotKeys.h"
#include "ui/toolbars/CommandBar.h"
#include "ui/toolbars/InterfaceColours.h"
#include "ui/toolbars/ToolbarGlyphs.h"

namespace qm {
namespace {

// The commands of the pictured bar, each shown in one state.
enum TLook { kNormal, kHot, kHeld, kChecked, kMixed, kDisabled, kDisabledChecked, kUnframedHot };
struct TPicturedButton {
  std::int32_t command;
  TLook look;
};
constexpr TPicturedButton kPictured[] = {
    {12120, kNormal},  {12140, kHot},      {12170, kHeld},
    {3840, kChecked},  {3860, kMixed},     {12000, kDisabled},
    {12020, kDisabledChecked}, {kBandScrollRight, kUnframedHot},
    {150100, kNormal}, {704, kNormal},     {705, kNormal},
    {100, kNormal},
};

class CommandBarPaintingTest : public testing::TWithTestServices, public ::testing::Test {
 protected:
  CommandBarPaintingTest() {
    InitHotKeyManager();
    InitCommandBars(96);
    ActiveToolbarSettings().buttonSize = kButtonsNormal;
    ActiveToolbarSettings().compactButtonSpacing = false;
  }

  void UseInterfaceColour(TColor colour, double ratio) {
    TColorMode mode = CurrentColorMode();
    mode.color = colour;
    ActivateColorMode(mode);
    PrepareToolbarImages(false, TToolbarButtonSize::kNormal, ratio);
  }

  void BuildPictured(TCommandBar& bar, bool contextBar) {
    std::vector<std::int32_t> list;
    for (const TPicturedButton& b : kPictured) list.push_back(b.command);
    bar.contextBar = contextBar;
    bar.borderSides = kBarBorderLeft | kBarBorderRight | kBarBorderTop | kBarBorderBottom;
    BuildCommandBar(bar, list, 0, 0, 12, 1, 520);
    for (const TBarItem& item : bar.Items()) {
      TCommandBarButton& b = *item.button;
      for (const TPicturedButton& p : kPictured) {
        if (p.command != b.tag || b.isArrowPart) continue;
        b.hot = p.look == kHot || p.look == kHeld || p.look == kUnframedHot;
        b.pressed = p.look == kHeld;
        b.state = p.look == kChecked || p.look == kDisabledChecked ? 1 : p.look == kMixed ? 2 : 0;
        b.enabled = p.look != kDisabled && p.look != kDisabledChecked;
        b.drawsFrame = p.look != kUnframedHot;
      }
    }
  }

  // The bar at brightness 0 with its context stripe above the bar at
  // brightness 4, the colour bars showing yellow and red, then automatic
  // highlight and an undefined font colour.
  QImage Picture(double ratio) {
    TGeneralOptions& general = GetConfigMan().Options().general;
    TCommandBar top, bottom;
    BuildPictured(top, true);
    BuildPictured(bottom, false);
    general.highlightColor = static_cast<std::int32_t>(MakeRgb(255, 255, 0));
    general.fontColor = static_cast<std::int32_t>(MakeRgb(255, 0, 0));
    ActiveToolbarSettings().iconBrightness = 0;
    const QImage first = CommandBarPicture(top, ratio);
    general.highlightColor = kAutoColor;
    general.fontColor = kUndefined;
    ActiveToolbarSettings().iconBrightness = 4;
    const QImage second = CommandBarPicture(bottom, ratio);
    QImage both(first.width(), first.height() + second.height(), QImage::Format_RGB32);
    both.setDevicePixelRatio(ratio);
    QPainter painter(&both);
    painter.drawImage(QPoint(0, 0), first);
    painter.drawImage(QPointF(0, first.height() / ratio), second);
    return both;
  }

  testing::TScriptedCommandContextScope context_;
};

TEST_F(CommandBarPaintingTest, ButtonStatesMatchTheirGoldenPictures) {
  for (const double ratio : {1.0, 2.0}) {
    for (const bool dark : {false, true}) {
      UseInterfaceColour(dark ? 0x202020 : 0xFFFFFF, ratio);
      ASSERT_EQ(InterfaceColors().dark, dark);
      const QImage picture = Picture(ratio);
      const QString name =
          QString("command-bar-states-%1-x%2").arg(dark ? "dark" : "light").arg(ratio);
      EXPECT_TRUE(
          painttest::MatchesGoldenIn(painttest::GoldenFolderBeside(__FILE__), picture,
                                     name.toUtf8().constData()));
      uitest::SaveForLooking(QPixmap::fromImage(picture), name);
    }
  }
}

// What the pictures rest on: the stripe, the frames and the glyph cells at
// their places, checked in a few pixels.
TEST_F(CommandBarPaintingTest, StripeFramesAndPressedGlyph) {
  UseInterfaceColour(0xFFFFFF, 1);
  TCommandBar bar;
  BuildPictured(bar, true);
  const QImage picture = CommandBarPicture(bar, 1);
  const auto colourAt = [&](QPoint at) {
    const QRgb p = picture.pixel(at);
    return MakeRgb(qRed(p), qGreen(p), qBlue(p));
  };
  EXPECT_EQ(colourAt(QPoint(40, 2)), kContextStripeColour);
  const auto buttonOf = [&](std::int32_t command) -> const TCommandBarButton& {
    for (const TBarItem& item : bar.Items())
      if (item.button && item.button->tag == command && !item.button->isArrowPart) return *item.button;
    throw std::logic_error("no button");
  };
  EXPECT_EQ(colourAt(buttonOf(12140).bounds.topLeft()), InterfaceColors().barAccent) << "hot";
  EXPECT_EQ(colourAt(buttonOf(12170).bounds.topLeft()), kPressedFrameColour) << "held";
  EXPECT_EQ(colourAt(buttonOf(12170).bounds.topLeft() + QPoint(1, 1)), InterfaceColors().lines);
  EXPECT_EQ(colourAt(buttonOf(12120).bounds.topLeft()), CommandBarMetrics().barColor) << "idle";
  // A checked button's corner is the hatch base over white.
  EXPECT_EQ(colourAt(buttonOf(3840).bounds.topLeft() + QPoint(2, 2)), MakeRgb(247, 223, 200));
  // The unframed hot scroll button has no frame.
  EXPECT_EQ(colourAt(buttonOf(kBandScrollRight).bounds.topLeft()), MakeRgb(255, 255, 255));
  // In the Format Brush mode the brush's formatting commands get a red
  // frame two pixels wide instead of their idle frame.
  SetMouseMode(kMouseModeFormatBrush);
  ASSERT_TRUE(IsFormatBrushCommand(12120));
  const QImage brush = CommandBarPicture(bar, 1);
  const QPoint bold = buttonOf(12120).bounds.topLeft();
  EXPECT_EQ(brush.pixel(bold), qRgb(255, 0, 0));
  EXPECT_EQ(brush.pixel(bold + QPoint(1, 1)), qRgb(255, 0, 0));
  EXPECT_EQ(brush.pixel(bold + QPoint(2, 2)), qRgb(255, 255, 255));
  SetMouseMode(kMouseModeNone);
  // The glyph cell is looked up once and kept negated.
  EXPECT_LT(buttonOf(12120).imageId, 0);
  EXPECT_EQ(-buttonOf(12120).imageId, GlyphIndexOfCommand(12120));
}

}  // namespace
}  // namespace qm
