// The borders and shading dialog on a document: each row runs one visit
// (a stand-in for the dialog, or the real one driven by the mouse) and
// checks the paragraphs' border set and shading, that it is one undo step
// and that Undo gives the document back; Cancel changes nothing. Then the
// spacing dialog's boxes and the pictures of both dialogs.
#include "dialogs/BordersDialog.h"

#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "core/Formats.h"
#include "dialogs/BorderWidthPainter.h"
#include "platform/gui/GuiPaintSupport.h"
#include "support/FreshProgramState.h"
#include "ui/RuleWorld.h"
#include "ui/UiTestSupport.h"
#include "ui/controls/ColorPalette.h"
#include "ui/dialogs/ValueEdit.h"

namespace qm::test {
namespace {

constexpr std::int32_t kGrey = 0xC0C0C0;
constexpr std::int32_t kRed = 0x0000FF;

TBorderSet BoxSet(std::int32_t width, std::int32_t color) {
  TBorderSet set;
  InitBorderSet(set);
  for (int side = kBorderLeft; side <= kBorderBottom; ++side)
    set.borders[static_cast<std::size_t>(side)] = {width, 1, color, 80};
  return set;
}

class TBordersWorld : public TRuleWorld {
 public:
  TBordersWorld() {
    Plain();
    BorderClipboard() = TBorderClipboard();
  }
  std::int32_t Attr(int attribute, std::int32_t paragraph) {
    return GetAttr(doc.Par(paragraph).format, attribute);
  }
};

// Runs `visit` on the first two paragraphs selected and checks the
// outcome: a step that Undo takes back, or (changed false) nothing at all.
void ExpectVisit(TBordersWorld& w, const TBorderDialogRun& dialog, bool changed) {
  w.Sel(0, 0, 1, 2);
  const std::string before = w.Dump();
  const std::size_t steps = w.doc.UndoList.size();
  VisitBordersAndShading(w.doc, dialog);
  if (!changed) {
    EXPECT_EQ(w.doc.UndoList.size(), steps);
    EXPECT_EQ(w.Dump(), before);
    return;
  }
  EXPECT_NE(w.Dump(), before);
  ASSERT_EQ(w.doc.UndoList.size(), steps + 1);
  w.doc.Undo();
  EXPECT_EQ(w.Dump(), before);
}

TEST(BordersDialogTest, AVisitIsOneStepOnTheSelectedParagraphs) {
  const std::int32_t box = InternBorderSet(BoxSet(20, kAutoColor));
  {
    TBordersWorld w;
    w.Sel(0, 0, 1, 2);
    VisitBordersAndShading(
        w.doc, [&](std::int32_t& index, std::int32_t& shading, std::uint8_t flags) {
          EXPECT_EQ(index, 0) << "no borders yet";
          EXPECT_EQ(flags, 0);
          index = box;
          shading = kGrey;
          return true;
        });
    for (const std::int32_t p : {0, 1}) {
      EXPECT_EQ(w.Attr(kParBorderSet, p), box) << p;
      EXPECT_EQ(w.Attr(kParShading, p), kGrey) << p;
    }
    EXPECT_EQ(w.Attr(kParBorderSet, 2), 0) << "the third paragraph is not selected";
  }
  {
    TBordersWorld again;
    ExpectVisit(again,
                [&](std::int32_t& index, std::int32_t& shading, std::uint8_t) {
                  index = box;
                  shading = kGrey;
                  return true;
                },
                true);
  }
  TBordersWorld cancelled;
  ExpectVisit(cancelled,
              [&](std::int32_t& index, std::int32_t&, std::uint8_t) {
                index = box;
                return false;
              },
              false);
}

// A border set that differs between the paragraphs opens undefined, and
// stays as it was when only the shading is chosen.
TEST(BordersDialogTest, MixedBordersStayWhenOnlyTheShadingIsChosen) {
  const std::int32_t box = InternBorderSet(BoxSet(20, kAutoColor));
  TBordersWorld w;
  SetAttr(w.doc.Par(0).format, kParBorderSet, box);
  w.Sel(0, 0, 1, 2);
  VisitBordersAndShading(w.doc, [&](std::int32_t& index, std::int32_t& shading, std::uint8_t) {
    EXPECT_EQ(index, kUndefined);
    shading = kGrey;
    return true;
  });
  EXPECT_EQ(w.Attr(kParBorderSet, 0), box);
  EXPECT_EQ(w.Attr(kParBorderSet, 1), 0);
  EXPECT_EQ(w.Attr(kParShading, 1), kGrey);
}

TBorderForm& BorderFormOf(QWidget& modal) { return dynamic_cast<TBorderForm&>(modal); }

QPoint ZoneCentre(const TBorderPreview& preview, int side) {
  const TZone& zone = preview.Zones()[static_cast<std::size_t>(side)];
  return {(zone.left + zone.right) / 2, (zone.top + zone.bottom) / 2};
}

void ClickBorder(TBorderPreview& preview, int side) {
  const QPoint at = ZoneCentre(preview, side);
  QTest::mouseMove(&preview, at);
  QTest::mouseClick(&preview, Qt::LeftButton, {}, at);
}

void PressOK(QWidget& modal) {
  BorderFormOf(modal).Buttons().Button(TDlgButtonKind::kOK)->click();
}

// The real dialog: clicks on the preview, presets and the shading box, then
// OK; what reaches the paragraphs is what the preview shows.
TEST(BordersDialogTest, ClicksOnThePreviewReachTheParagraphs) {
  TBordersWorld w;
  w.Sel(0, 0, 1, 2);
  const std::string before = w.Dump();
  uitest::TOnModal act([](QWidget& modal) {
    TBorderForm& form = BorderFormOf(modal);
    form.PresetButton(TBorderPreset::kOutside).click();
    form.WidthBox().setCurrentIndex(*OfferedBorderWidthIndex(30));
    ClickBorder(form.Preview(), kBorderTop);  // another width: replaced
    ClickBorder(form.Preview(), kBorderInside);
    ClickBorder(form.Preview(), kBorderInside);  // the same again: removed
    form.ShadingBox().SetValue(kGrey);
    form.ShadingBox().onChange(form.ShadingBox());
    PressOK(modal);
  });
  VisitBordersAndShading(w.doc, ExecBorderDialog);
  ASSERT_TRUE(act.Ran());
  const TBorderSet& set = BorderSetByIndex(w.Attr(kParBorderSet, 1));
  EXPECT_EQ(set.borders[kBorderLeft].width, 10);
  EXPECT_EQ(set.borders[kBorderTop].width, 30);
  EXPECT_EQ(set.borders[kBorderInside].style, kNoBorder);
  EXPECT_EQ(w.Attr(kParShading, 0), kGrey);
  w.doc.Undo();
  EXPECT_EQ(w.Dump(), before);
}

TEST(BordersDialogTest, ALongPressPicksTheBorderAndOKKeepsTheParagraphs) {
  const std::int32_t box = InternBorderSet(BoxSet(60, kRed));
  TBordersWorld w;
  for (const std::int32_t p : {0, 1}) SetAttr(w.doc.Par(p).format, kParBorderSet, box);
  w.Sel(0, 0, 1, 2);
  std::int64_t now = 5000;
  uitest::TOnModal act([&](QWidget& modal) {
    TBorderForm& form = BorderFormOf(modal);
    form.WidthBox().setCurrentIndex(0);
    form.ColorBox().SetValue(kAutoColorValue);
    form.ColorBox().onChange(form.ColorBox());
    TBorderPreview& preview = form.Preview();
    preview.clock = [&now] { return now; };
    const QPoint at = ZoneCentre(preview, kBorderTop);
    QTest::mouseMove(&preview, at);
    QTest::mousePress(&preview, Qt::LeftButton, {}, at);
    now += 1500;
    QTest::mouseRelease(&preview, Qt::LeftButton, {}, at);
    EXPECT_EQ(form.WidthBox().currentData().toInt(), 60);
    EXPECT_EQ(form.ColorBox().Value(), static_cast<TColor>(kRed));
    PressOK(modal);
  });
  const std::string before = w.Dump();
  const std::size_t steps = w.doc.UndoList.size();
  VisitBordersAndShading(w.doc, ExecBorderDialog);
  ASSERT_TRUE(act.Ran());
  EXPECT_EQ(w.Dump(), before);
  EXPECT_EQ(w.doc.UndoList.size(), steps) << "nothing changed, no step";
}

// A release whose press the sample never saw (the press closed a menu, or
// began elsewhere) is a plain click: it applies the width chosen rather
// than picking up the border's own, however long ago the last press was.
TEST(BordersDialogTest, AReleaseWithoutItsPressAppliesRatherThanPicks) {
  TBorderRecord record(InternBorderSet(BoxSet(60, kRed)), false);
  record.PickFromLeftBorder();
  TBorderForm form(record, kGrey);
  form.show();
  form.WidthBox().setCurrentIndex(*OfferedBorderWidthIndex(30));
  TBorderPreview& preview = form.Preview();
  std::int64_t now = 5000;
  preview.clock = [&now] { return now; };
  ClickBorder(preview, kBorderLeft);  // a press and its release
  EXPECT_EQ(record.set.borders[kBorderLeft].width, 30);
  now += 5000;
  const QPoint at = ZoneCentre(preview, kBorderTop);
  QTest::mouseMove(&preview, at);
  QTest::mouseRelease(&preview, Qt::LeftButton, {}, at);
  EXPECT_EQ(record.set.borders[kBorderTop].width, 30);
  EXPECT_EQ(form.WidthBox().currentData().toInt(), 30) << "nothing picked";
}

// "Copy All Borders" in one visit, "Paste All Borders" in a later one on
// other paragraphs, through the preview's menu.
TEST(BordersDialogTest, BordersCopiedInOneOpeningPasteInALaterOne) {
  const std::int32_t box = InternBorderSet(BoxSet(45, kRed));
  TBordersWorld w;
  SetAttr(w.doc.Par(0).format, kParBorderSet, box);
  const auto runMenu = [](const char* action) {
    return [action](QWidget& modal) {
      TBorderForm& form = BorderFormOf(modal);
      QMenu* menu = form.Preview().MakeMenu();
      for (QAction* item : menu->actions()) {
        if (item->text() == action) {
          EXPECT_TRUE(item->isEnabled()) << action;
          item->trigger();
        }
      }
      delete menu;
      PressOK(modal);
    };
  };
  {
    w.Caret(0, 1);
    uitest::TOnModal copy(runMenu("Copy All Borders"));
    VisitBordersAndShading(w.doc, ExecBorderDialog);
    ASSERT_TRUE(copy.Ran());
  }
  w.Caret(2, 1);
  const std::string before = w.Dump();
  uitest::TOnModal paste(runMenu("Paste All Borders"));
  VisitBordersAndShading(w.doc, ExecBorderDialog);
  ASSERT_TRUE(paste.Ran());
  EXPECT_EQ(w.Attr(kParBorderSet, 2), box);
  w.doc.Undo();
  EXPECT_EQ(w.Dump(), before);
}

TEST(BordersDialogTest, SpacingBoxesStoreTwipsAndRefuseTooMuch) {
  TBorderSpaceForm form({80, 80, 80, 80});
  EXPECT_EQ(form.Box(kBorderTop).text().toStdString(), "4 pt");
  form.Box(kBorderTop).setText("5.5");
  form.Box(kBorderLeft).setText("0");
  EXPECT_EQ(form.Spacings(), (std::array<std::int32_t, 4>{0, 110, 80, 80}));

  form.Box(kBorderRight).setText("32");
  form.Buttons().Button(TDlgButtonKind::kOK)->click();
  EXPECT_EQ(form.ModalResult(), kModalNone) << "stays open at the refused box";

  TBorderRecord record(0, false);
  record.SetSpacings({80, 80, 80, 80});
  EXPECT_EQ(record.set.borders[kBorderInside].spacing, 80);
}

class BordersDialogPicturesTest : public qm::testing::TWithFreshProgramState, public ::testing::Test {
 protected:
  static void Compare(QWidget& widget, const QString& name) {
    const QImage picture = uitest::RenderedWidget(widget);
    const QString full = name + uitest::ScaleSuffix();
    EXPECT_TRUE(painttest::MatchesGoldenIn(painttest::GoldenFolderBeside(__FILE__), picture,
                                           full.toUtf8().constData()));
    uitest::SaveForLooking(QPixmap::fromImage(picture), full);
  }
};

TEST_F(BordersDialogPicturesTest, BordersDialogWithATintedZone) {
  TBorderRecord record(InternBorderSet(BoxSet(30, kRed)), false);
  record.PickFromLeftBorder();
  TBorderForm form(record, kGrey);
  form.Preview().SetHovered(kBorderTop);
  form.show();
  Compare(form, "borders-dialog");
  TBorderSpaceForm spacing({80, 80, 40, 0});
  spacing.show();
  Compare(spacing, "border-spacing");
}

TEST_F(BordersDialogPicturesTest, BorderWidthList) {
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(13);
  QImage image(QSize(200, 28 * 9), QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    for (int k = 0; k < 9; ++k)
      PaintBorderWidthItem(painter, font, Qt::black, k, QRect(0, 28 * k, 200, 28));
  }
  const QString name = "border-width-list" + uitest::ScaleSuffix();
  EXPECT_TRUE(painttest::MatchesGoldenIn(painttest::GoldenFolderBeside(__FILE__), image,
                                         name.toUtf8().constData()));
  uitest::SaveForLooking(QPixmap::fromImage(image), name);
}

}  // namespace
}  // namespace qm::test
