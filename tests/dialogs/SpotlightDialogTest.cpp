// The Spotlight Settings dialog: what each control does to the flags and
// the minimum height, the preview painted with them, and the settings shown
// before the Spotlight is first used.
#include "dialogs/SpotlightDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include "core/settings/ConfigMan.h"
#include "dialogs/DialogPictures.h"
#include "document/Document.h"
#include "layout/ViewGeometry.h"
#include "platform/gui/GuiPaintSupport.h"
#include "support/ScriptedCommandContext.h"
#include "support/ScriptedUserInterface.h"
#include "support/TestServices.h"
#include "ui/ShownDocument.h"
#include "ui/UiTestSupport.h"
#include "ui/commands/ViewCommands.h"
#include "ui/dialogs/DlgButtons.h"
#include "ui/dialogs/ValueEdit.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {
namespace {

// The sample points and the stored pictures depend on this size. The point at y 330, for example,
// lies 20 rows above the lower edge, so another size needs new points and new pictures.
constexpr QSize kPreviewSize(300, 350);

// The services base comes first so that it is constructed before the test base and before the
// members of derived fixtures, which create documents.
class SpotlightDialogTest : public testing::TWithTestServices, public ::testing::Test {};

TEST_F(SpotlightDialogTest, EachControlSetsItsPartOfTheSettings) {
  struct TCase {
    const char* name;
    std::function<void(TSpotlightForm&)> act;
    std::int32_t flags;
    std::int32_t height;
  };
  // Every case starts from 0x08 and no height, so the expected value shows what one control
  // changes. A level from the list replaces 0x08 (0x10 for index 3, 0x02 for index 0), while the
  // other flag controls add their own bit beside it.
  const TCase cases[] = {
      {"paragraph", [](TSpotlightForm& f) { f.ParBtn().click(); }, 0x08 | 0x20, 0},
      {"blur", [](TSpotlightForm& f) { f.BlurBox().click(); }, 0x08 | 0x01, 0},
      {"no dimming", [](TSpotlightForm& f) { f.DimBox().click(); }, 0, 0},
      {"heavy", [](TSpotlightForm& f) { f.DimBox2().setCurrentIndex(3); }, 0x10, 0},
      {"light", [](TSpotlightForm& f) { f.DimBox2().setCurrentIndex(0); }, 0x02, 0},
      {"centred", [](TSpotlightForm& f) { f.CenterBox().click(); }, 0x08 | 0x40, 0},
      {"hidden caret", [](TSpotlightForm& f) { f.CursorBox().click(); }, 0x08 | 0x100, 0},
      {"height",
       [](TSpotlightForm& f) {
         // The box is ticked first, as a user would do it, because the height field is disabled
         // until then.
         f.HBox().click();
         f.HEdit().setText("40");
       },
       0x08, 40},
  };
  for (const TCase& c : cases) {
    TSpotlightForm form(0x08, 0);
    c.act(form);
    EXPECT_EQ(form.Flags(), c.flags) << c.name;
    EXPECT_EQ(form.MinimumHeight(), c.height) << c.name;
  }
}

// Flags() drops the level's bit while dimming is off, but the list keeps index 3. The second click
// can therefore bring back 0x10 without the level being chosen again.
TEST_F(SpotlightDialogTest, DimmingOffKeepsItsLevelForWhenItComesBack) {
  TSpotlightForm form(0x10, 0);
  EXPECT_EQ(form.DimBox2().currentIndex(), 3);
  form.DimBox().click();
  EXPECT_EQ(form.Flags(), 0);
  EXPECT_EQ(form.DimBox2().currentIndex(), 3);
  EXPECT_FALSE(form.DimBox2().isEnabled());
  form.DimBox().click();
  EXPECT_EQ(form.Flags(), 0x10);
  EXPECT_TRUE(form.DimBox2().isEnabled());
}

TEST_F(SpotlightDialogTest, AHeightSwitchedOnWithoutANumberTakesTheScaledDefault) {
  TSpotlightForm form(0x08, 0);
  EXPECT_FALSE(form.HEdit().isEnabled());
  // "x" is not a number, so switching the height on has to fall back to the default.
  form.HEdit().setText("x");
  form.HBox().click();
  // The default is 72 at a font height of 13 and grows with the font in whole numbers: a font
  // height of 20 gives 1440 / 13 = 110.
  EXPECT_EQ(form.MinimumHeight(), 72 * UIFontHeight() / 13);
  form.HBox().click();
  EXPECT_EQ(form.MinimumHeight(), 0);
}

TEST_F(SpotlightDialogTest, AHiddenCaretStopsTheBlinking) {
  TSpotlightForm form(0x08, 0);
  EXPECT_EQ(form.BlinkText(), u"|");
  form.Blink();
  EXPECT_EQ(form.BlinkText(), u"");
  form.Blink();
  EXPECT_EQ(form.BlinkText(), u"|");
  form.CursorBox().click();
  EXPECT_EQ(form.BlinkText(), u"");
  // The picture is taken after the caret was hidden, so the equality below proves that a further
  // blink does not paint it again.
  const QImage before = form.Preview();
  form.Blink();
  EXPECT_EQ(form.Preview(), before);
}

// The preview dims around the sample's lit line with the dialog's flags,
// not with the live ones, which it leaves as they were.
TEST_F(SpotlightDialogTest, ThePreviewDimsWithTheDialogsFlags) {
  // The live level is set to none, so a dark pixel in the preview can come only from the flags
  // passed to it.
  ViewOptions().spotlight.dimming = 0;
  // Below the sample, well outside the lit line; beside the caret's line.
  const QPoint below(150, 330);
  const QPoint lit(280, 108);
  const QImage heavy = SpotlightPreviewImage(0x10, 0, kPreviewSize, u"|");
  const QImage none = SpotlightPreviewImage(0, 0, kPreviewSize, u"|");
  // The same point is white with flags 0, so the dark value here is the dimming and not the
  // background of the sample.
  EXPECT_LT(qGray(heavy.pixel(below)), 128);
  EXPECT_EQ(heavy.pixel(lit), qRgb(255, 255, 255));
  EXPECT_EQ(none.pixel(below), qRgb(255, 255, 255));
  EXPECT_EQ(ViewOptions().spotlight.dimming, 0);
}

class SpotlightCommandsTest : public SpotlightDialogTest {
 protected:
  // Members are built before this body runs, so doc_ exists when its address is handed out. The
  // context gets plain pointers and doc_ remains the owner.
  SpotlightCommandsTest() {
    InstallViewCommands();
    InstallSpotlightDialog();
    context_->active = doc_.get();
    context_->documents = {doc_.get()};
  }
  // The settings as the configuration keeps them, in contrast to ViewOptions(), which holds the
  // values in effect. It returns a reference, so tests also write through it.
  TViewOptions& Stored() { return GetConfigMan().Options().view; }

  testing::TScriptedUserInterfaceScope ui_;
  testing::TScriptedCommandContextScope context_;
  std::unique_ptr<TDoc> doc_ = uitest::NewDocumentOfParagraphs({u"one", u"two"});
};

TEST_F(SpotlightCommandsTest, TheFirstUseShowsTheSettingsAndCancelLeavesTheSpotlightOff) {
  // 201 is 0x80 + 0x40 + 0x08 + 0x01. The 0x80 bit makes the command show the settings first, and
  // it is cleared even by Cancel, which leaves 73.
  Stored().spotlightFlags = 201;
  // The action has to be in place before the command runs, because the command does not return
  // until the dialog is closed.
  uitest::TOnModal act([&](QWidget& modal) {
    auto& form = dynamic_cast<TSpotlightForm&>(modal);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    EXPECT_EQ(form.Flags() & 0x80, 0);
    form.Buttons().Button(TDlgButtonKind::kCancel)->click();
  });
  ExecuteViewCommand(8120);
  ASSERT_TRUE(act.Ran());
  ASSERT_EQ(ui_->asked.size(), 1u);
  EXPECT_EQ(ui_->asked[0].text,
            "Before using it for the first time, please choose your desired settings for the "
            "Spotlight mode.");
  EXPECT_FALSE(ViewOf(*doc_).SpotlightOn);
  EXPECT_EQ(Stored().spotlightFlags, 201 & ~0x80);
  // No dialog the second time.
  ExecuteViewCommand(8120);
  EXPECT_TRUE(ViewOf(*doc_).SpotlightOn);
  // The remaining 73 contains 0x08, which becomes level 3, and 0x01, which becomes the blur.
  EXPECT_EQ(ViewOptions().spotlight.dimming, 3);
  EXPECT_TRUE(ViewOptions().spotlight.blur);
}

TEST_F(SpotlightCommandsTest, OkStoresTheSettingsAndSwitchesTheSpotlightOn) {
  Stored().spotlightFlags = 201;
  Stored().spotlightHeight = 72;
  uitest::TOnModal act([&](QWidget& modal) {
    auto& form = dynamic_cast<TSpotlightForm&>(modal);
    form.ParBtn().click();
    form.DimBox2().setCurrentIndex(3);
    form.Buttons().Button(TDlgButtonKind::kOK)->click();
  });
  ExecuteViewCommand(8120);
  ASSERT_TRUE(act.Ran());
  EXPECT_TRUE(ViewOf(*doc_).SpotlightOn);
  // From 201 the 0x80 bit is gone, the paragraph button added 0x20 and index 3 replaced 0x08 by
  // 0x10, which makes 113. Centring and blur were not touched and stay.
  EXPECT_EQ(Stored().spotlightFlags, 0x01 | 0x10 | 0x20 | 0x40);
  EXPECT_TRUE(ViewOptions().spotlight.paragraphMode);
  EXPECT_EQ(ViewOptions().spotlight.dimming, 4);
  EXPECT_EQ(ViewOptions().spotlight.minimumHeight, 72);
}

class SpotlightDialogPicturesTest : public test::TDialogPicturesTest {
 protected:
  SpotlightDialogPicturesTest() { testing::InstallTestServices(); }
};

TEST_F(SpotlightDialogPicturesTest, TheDialog) {
  // 0x49 is centring 0x40, dimming 0x08 and blur 0x01, so the picture shows several controls
  // switched on together with a height.
  TSpotlightForm form(0x49, 72);
  Compare(form, "spotlight-settings");
}

TEST_F(SpotlightDialogPicturesTest, PreviewsOfTheRenderingModes) {
  struct TCase {
    const char* name;
    std::int32_t flags;
    std::int32_t height;
  };
  const TCase cases[] = {{"spotlight-line-strong-blur", 0x49, 0},
                         {"spotlight-paragraph-heavy", 0x30, 0},
                         {"spotlight-line-light-tall", 0x02, 120},
                         {"spotlight-blur-only", 0x01, 0}};
  for (const TCase& c : cases) {
    const QImage image = SpotlightPreviewImage(c.flags, c.height, kPreviewSize, u"|");
    // The suffix gives each screen scale its own stored picture, since the rendering differs
    // between scales.
    const QString name = QString(c.name) + uitest::ScaleSuffix();
    EXPECT_TRUE(painttest::MatchesGoldenIn(painttest::GoldenFolderBeside(__FILE__), image,
                                           name.toUtf8().constData()));
    uitest::SaveForLooking(QPixmap::fromImage(image), name);
  }
}

}  // namespace
}  // namespace qm
