// The interface colour palette: swatches and the radio choice switch the
// colour group and the track ranges, "Light" goes back to the last light
// colour; a dragged track bar rebuilds the toolbars once, after resting,
// and hiding sooner still applies it; the red highlight frame; pictures.
#include "dialogs/GuiColorPalette.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QRadioButton>
#include <QSlider>

#include <gtest/gtest.h>

#include <algorithm>

#include "core/ColorModes.h"
#include "dialogs/DialogPictures.h"
#include "core/settings/ConfigMan.h"
#include "support/ScriptedCommandContext.h"
#include "support/ScriptedUserInterface.h"
#include "support/TestServices.h"
#include "ui/input/HotKeys.h"
#include "ui/toolbars/ToolBand.h"
#include "ui/windows/MainWindow.h"
#include "ui/commands/ViewCommands.h"
#include "ui/toolbars/ToolbarGlyphs.h"

namespace qm {
namespace {

// Drives the palette object directly, with its clock and the toolbar rebuild replaced by fixture
// members, so a test moves time by hand and counts what was applied. A choice or a moved bar
// changes the shared colour mode at once, while the rebuild waits for Tick or for hiding. The
// later window fixture sets no rebuild hook of its own and measures the grey of a real toolbar
// before and after a tick. The remaining tests cover the highlight drawing, the drop-down form and
// the pictures.
class GuiColorPaletteTest : public testing::TWithTestServices, public ::testing::Test {
 protected:
  GuiColorPaletteTest() {
    InitCommandBars(96);
    TViewCommandHooks hooks = ViewCommandHooks();
    // The hooks are copied, changed in this one place and set again, so the other view hooks stay
    // as they were.
    hooks.rebuildToolbars = [this] { ++rebuilds; };
    SetViewCommandHooks(std::move(hooks));
    // White goes in before Refresh, so the palette is brought up to date with a known light colour
    // already active.
    SetActiveColor(0xFFFFFF);
    palette.clock = [this] { return now; };
    palette.onChange = [this] { ++changes; };
    palette.Refresh();
  }

  // Writes the colour into the stored entry and then activates that same entry, because the tests
  // read both the stored modes and the current one.
  static void SetActiveColor(TColor color) {
    TColorModeSettings& modes = ColorModeSettings();
    modes.modes[static_cast<std::size_t>(modes.activeIndex)].color = color;
    ActivateColorMode(modes.modes[static_cast<std::size_t>(modes.activeIndex)]);
  }

  int rebuilds = 0;
  int changes = 0;
  // Milliseconds, moved by the tests themselves, so nothing has to sleep.
  std::int64_t now = 1000;
  // Declared last, so it is destroyed first: its callbacks point at the counters and the clock
  // value above.
  TGUIColorPal palette;
};

// The steps share one palette and build on each other: "Light" finds yellow because the first step
// chose it, and "Dark" finds purple from the second. Moving the red bar to 40 keeps purple's green
// 48 and blue 72. Reordering the rows changes the expected colours.
TEST_F(GuiColorPaletteTest, ChoicesSwitchTheGroupAndLightReturnsToTheLastLightColour) {
  struct TStep {
    const char* what;
    std::function<void(TGUIColorPal&)> act;
    TColor colour;
    bool dark;
    int low, high;
  };
  const TColor yellow = LightGuiSwatches()[3];
  const TColor purple = DarkGuiSwatches()[1];
  const TStep steps[] = {
      {"a light swatch", [&](TGUIColorPal& p) { p.ChooseSwatch(yellow); }, yellow, false, 160, 255},
      {"a dark swatch", [&](TGUIColorPal& p) { p.ChooseSwatch(purple); }, purple, true, 32, 80},
      {"Light", [](TGUIColorPal& p) { p.ChooseLight(); }, yellow, false, 160, 255},
      {"Dark", [](TGUIColorPal& p) { p.ChooseDark(); }, purple, true, 32, 80},
      {"the red bar at 40", [](TGUIColorPal& p) { p.Track(0).setValue(40); },
       MakeRgb(40, 48, 72), true, 32, 80},
      {"Light by its button", [](TGUIColorPal& p) {
         p.findChild<QRadioButton*>("LightRadio")->click();
       }, yellow, false, 160, 255},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.what);
    step.act(palette);
    EXPECT_EQ(CurrentColorMode().color, step.colour);
    // Entry 0 is read directly, so the test relies on the first mode being the active one.
    EXPECT_EQ(ColorModeSettings().modes[0].color, step.colour) << "the active mode changes live";
    EXPECT_EQ(palette.DarkChosen(), step.dark);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(palette.Track(i).minimum(), step.low);
      EXPECT_EQ(palette.Track(i).maximum(), step.high);
    }
    // A Qt slider pulls its value into a new range, so a value left over from the other group
    // would stand at 80 or 160 here instead of the colour's own green.
    EXPECT_EQ(palette.Track(1).value(), static_cast<int>(GreenOf(step.colour)));
  }
  EXPECT_EQ(palette.LastDark(), MakeRgb(40, 48, 72)) << "the dragged colour is the last dark one";
}

TEST_F(GuiColorPaletteTest, DraggedTrackBarRebuildsOnceAfterItRests) {
  palette.ChooseSwatch(LightGuiSwatches()[1]);
  EXPECT_TRUE(palette.TimerRunning());
  // No time has passed since the choice, so a swatch does not wait for the rest that a dragged bar
  // needs.
  EXPECT_TRUE(palette.Tick()) << "a click applies at the next tick";
  EXPECT_EQ(rebuilds, 1);
  EXPECT_FALSE(palette.TimerRunning()) << "the timer runs only while a change waits";

  // Each move starts the wait again. The values are set at 1000, 1150 and 1300, and each tick
  // comes 150 ms after its move, so 450 ms of dragging pass without a rebuild.
  for (int value : {200, 190, 180}) {
    palette.Track(2).setValue(value);
    now += 150;
    EXPECT_FALSE(palette.Tick()) << "still moving at " << value;
  }
  EXPECT_EQ(rebuilds, 1);
  // The last move was at 1300, so this tick is at 1500, exactly 200 ms later; the next one, at
  // 1501, is the first past the limit.
  now += 50;
  EXPECT_FALSE(palette.Tick()) << "exactly 200 ms is not yet rest";
  now += 1;
  EXPECT_TRUE(palette.Tick());
  EXPECT_FALSE(palette.Tick());
  EXPECT_EQ(rebuilds, 2);
  // Four colour changes, one swatch and three bar moves, give two notifications: they count
  // applied changes, not moves.
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(CurrentColorMode().color, MakeRgb(208, 208, 180));
}

TEST_F(GuiColorPaletteTest, HidingRightAfterADragStillApplies) {
  // The palette must be visible first, since hiding a widget that is already hidden sends it no
  // hide event.
  palette.show();
  palette.Track(0).setValue(170);
  now += 20;
  EXPECT_FALSE(palette.Tick());
  palette.hide();
  EXPECT_EQ(rebuilds, 1);
  EXPECT_FALSE(palette.ChangePending());
  EXPECT_FALSE(palette.TimerRunning());
  palette.show();
  palette.hide();
  EXPECT_EQ(rebuilds, 1) << "nothing left to apply";
}

TEST_F(GuiColorPaletteTest, HighlightFrameIsTwoRedRings) {
  QWidget container;
  container.resize(60, 40);
  QWidget control(&container);
  // The control covers columns 10 to 39 and rows 8 to 27. The rings lie on its own outer two
  // pixels, so columns 9, 12 and 37 and row 25 must stay white.
  control.setGeometry(10, 8, 30, 20);
  QImage image(container.size(), QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  DrawControlHighlight(control, container, painter);
  painter.end();
  const QRgb red = qRgb(255, 0, 0);
  // Along the control's middle row: the two left rings, then the inside.
  EXPECT_EQ(image.pixel(9, 18), qRgb(255, 255, 255));
  EXPECT_EQ(image.pixel(10, 18), red);
  EXPECT_EQ(image.pixel(11, 18), red);
  EXPECT_EQ(image.pixel(12, 18), qRgb(255, 255, 255));
  EXPECT_EQ(image.pixel(39, 18), red);
  EXPECT_EQ(image.pixel(38, 18), red);
  EXPECT_EQ(image.pixel(37, 18), qRgb(255, 255, 255));
  EXPECT_EQ(image.pixel(25, 8), red);
  EXPECT_EQ(image.pixel(25, 27), red);
  EXPECT_EQ(image.pixel(25, 26), red);
  EXPECT_EQ(image.pixel(25, 25), qRgb(255, 255, 255));
}

TEST_F(GuiColorPaletteTest, ComboDropsThePaletteUnderItselfWithoutActivationAndEscHidesIt) {
  QWidget host;
  host.resize(300, 200);
  TGUIColorPalComboBox combo(&host);
  combo.setGeometry(20, 30, 120, 24);
  host.show();
  TGUIColorPalForm& drop = combo.DropDown();
  EXPECT_TRUE(drop.windowFlags().testFlag(Qt::Popup));
  EXPECT_TRUE(drop.testAttribute(Qt::WA_ShowWithoutActivating));
  combo.showPopup();
  ASSERT_TRUE(drop.isVisible());
  EXPECT_EQ(drop.pos(), combo.mapToGlobal(QPoint(0, combo.height())));
  EXPECT_EQ(combo.count(), 0) << "the box has no items of its own";
  // Sent straight to the form, so the test does not depend on which window has the keyboard focus.
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&drop, &escape);
  EXPECT_FALSE(drop.isVisible());
}

// The mean grey of a widget's picture, 0 black to 255 white.
int MeanGrey(QWidget& widget) {
  const QImage image = widget.grab().toImage();
  long long sum = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) sum += qGray(image.pixel(x, y));
  // The divisor is at least 1, so an empty picture gives 0 instead of a division by zero, and the
  // product is formed in 64 bits.
  return static_cast<int>(sum / std::max(1LL, 1LL * image.width() * image.height()));
}

class GuiColorPaletteWindowTest : public testing::TWithTestServices, public ::testing::Test {
 protected:
  GuiColorPaletteWindowTest() { InitHotKeyManager(); }
  testing::TScriptedCommandContextScope context_;
  testing::TScriptedUserInterfaceScope ui_;
};

TEST_F(GuiColorPaletteWindowTest, DarkSwatchDarkensTheToolbarsAtTheNextTick) {
  // Set before the window is built, so that the first toolbar is there to be measured.
  GetConfigMan().Options().view.toolbars[0] = 1;
  TMainWindow window{TMainWindowServices{}};
  window.resize(1000, 600);
  window.show();
  window.UpdateUINow();
  TCommandBar& file = window.Band()->Bar(0);
  ASSERT_TRUE(file.isVisible());
  const int light = MeanGrey(file);
  TGUIColorPal palette;
  palette.ChooseSwatch(DarkGuiSwatches()[6]);
  EXPECT_EQ(MeanGrey(file), light) << "nothing is rebuilt before the tick";
  ASSERT_TRUE(palette.Tick());
  // The margin of 60 grey levels separates a real change of colour from small differences in
  // drawing.
  EXPECT_LT(MeanGrey(file), light - 60) << "the bar takes the dark colour at once";
}

class GuiColorPalettePicturesTest : public GuiColorPaletteTest {};

TEST_F(GuiColorPalettePicturesTest, LightAndDark) {
  palette.ChooseSwatch(LightGuiSwatches()[2]);
  dialogtest::ExpectDialogPicture(palette, QStringLiteral("gui-colour-palette-light"));
  // The same palette is used again, so this picture also shows that the switch from light to dark
  // leaves nothing of the light group behind.
  palette.ChooseSwatch(DarkGuiSwatches()[5]);
  dialogtest::ExpectDialogPicture(palette, QStringLiteral("gui-colour-palette-dark"));
  palette.hide();
}

}  // namespace
}  // namespace qm
