// A dropped extension as the user sees it: the Picture bar, too narrow for
// its buttons, with the rest dropped below it and the category caption
// counting the two selected pictures, in a light and a dark colour mode.
#include <QPainter>

#include <gtest/gtest.h>

#include "core/ColorModes.h"
#include "platform/gui/GuiPaintSupport.h"
#include "support/ScriptedUserInterface.h"
#include "ui/RuleWorld.h"
#include "ui/UiTestSupport.h"
#include "ui/commands/ToolbarSets.h"
#include "ui/input/HotKeys.h"
#include "ui/toolbars/InterfaceColours.h"
#include "ui/toolbars/ToolBand.h"
#include "ui/toolbars/ToolbarGlyphs.h"

namespace qm {
namespace {

constexpr int kPictureBar = 20;

// The bar, its extension and the caption window, each at its place on the
// screen, on a mid-grey ground that shows where none of them paints.
QImage DroppedPicture(TCommandBar& bar, QWidget& form, QWidget& caption) {
  const QRect barRect(bar.mapToGlobal(QPoint(0, 0)), bar.size());
  const QRect whole = barRect.united(form.geometry()).united(caption.geometry());
  QImage picture(whole.size(), QImage::Format_RGB32);
  picture.fill(QColor(128, 128, 128));
  QPainter painter(&picture);
  painter.drawPixmap(barRect.topLeft() - whole.topLeft(), bar.grab());
  painter.drawPixmap(form.geometry().topLeft() - whole.topLeft(), form.grab());
  painter.drawPixmap(caption.geometry().topLeft() - whole.topLeft(), caption.grab());
  return picture;
}

TEST(BandExtensionPicture, PictureBarDropsItsRestUnderTheCountedCaption) {
  test::TRuleWorld world;
  world.Plain();
  world.SelectObject();
  world.SelectObject();
  testing::TScriptedUserInterfaceScope ui;
  InitHotKeyManager();
  InitCommandBars(96);
  TToolbarSettings& settings = ActiveToolbarSettings();
  settings.buttonSize = kButtonsNormal;
  settings.toolbarNames = true;
  settings.userWidths[kPictureBar] = 80;

  for (const bool dark : {false, true}) {
    TColorMode mode = CurrentColorMode();
    mode.color = dark ? 0x202020 : 0xFFFFFF;
    ActivateColorMode(mode);
    PrepareToolbarImages(false, TToolbarButtonSize::kNormal, 1);

    QWidget host;
    host.resize(800, 120);
    TCommandBarBand band(&host);
    band.resize(800, band.TopHeight());
    host.show();
    band.BuildBars(1u << kPictureBar);
    TCommandBar& bar = band.Bar(kPictureBar);
    ASSERT_TRUE(bar.isVisible());
    ASSERT_NE(bar.ExtensionBar(), nullptr);
    ASSERT_FALSE(bar.ExtensionBar()->Items().empty());

    band.DropDown(bar);
    TExtCommandBarForm* form = band.ExtensionForm(bar);
    TCommandBarCatHintWindow* caption = band.CaptionWindow();
    ASSERT_NE(form, nullptr);
    ASSERT_NE(caption, nullptr);
    ASSERT_TRUE(form->isVisible());
    ASSERT_TRUE(caption->isVisible());
    EXPECT_EQ(caption->caption, "Pictures (2)");
    // The caption hangs under the extension, at least as wide.
    EXPECT_EQ(caption->geometry().top(), form->geometry().bottom() + 1);
    EXPECT_GE(caption->width(), form->width());

    const QImage picture = DroppedPicture(bar, *form, *caption);
    const QString name = QString("band-extension-pictures-%1-x1").arg(dark ? "dark" : "light");
    EXPECT_TRUE(painttest::MatchesGoldenIn(painttest::GoldenFolderBeside(__FILE__), picture,
                                           name.toUtf8().constData()));
    uitest::SaveForLooking(QPixmap::fromImage(picture), name);
    band.CloseAllBarDropDowns();
  }
}

}  // namespace
}  // namespace qm
