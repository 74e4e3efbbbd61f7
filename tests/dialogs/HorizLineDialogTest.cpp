// The Horizontal Line dialog: the width's two modes as a table of starting
// lines, the switch between a share and a length, the fixed properties every
// line gets, the stored look, and the dialog driven through the insert and
// format commands with what OK, an unchanged OK and Cancel leave.
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include "core/settings/ConfigMan.h"
#include "dialogs/DialogDriving.h"
#include "dialogs/HorizLineDialog.h"
#include "editing/CommandDispatcher.h"
#include "formats/PlaceholderPictures.h"
#include "layout/SelectionQueries.h"
#include "platform/gui/GuiPaintSupport.h"
#include "support/FreshProgramState.h"
#include "support/ScriptedUserInterface.h"
#include "ui/RuleWorld.h"
#include "ui/UiTestSupport.h"
#include "ui/commands/InsertCommands.h"
#include "ui/commands/ObjectCommands.h"
#include "ui/commands/PictureCommands.h"
#include "ui/dialogs/ValueEdit.h"

namespace qm::test {
namespace {

using qm::testing::TScriptedUserInterfaceScope;

// Follows a horizontal line from its raw shape properties to the document commands. The record
// tests build a THorizLineRecord from a property set and a column width; shares are tenths of a
// percent, lengths and heights are twips. The dialog tests put a TOnModal action in place before
// the call that blocks on the modal form; the action fills the boxes and presses a button, and the
// test then checks the caller's properties. The command tests do the same through a document and
// compare its dump before the change and after Undo. The omit flag and the stored look are
// program-wide, so tests set them to known values.
TShapeProps RuleProps(std::initializer_list<std::pair<std::int32_t, std::int32_t>> values) {
  TShapeProps props;
  for (const auto& [id, value] : values) props.Set(id, value);
  return props;
}

// A share counts from 1 % (10) up, so 5 gives way to the length. A share of 2000 would be 200 %
// and is not taken, and with the length 40000 refused as well the line falls back to the whole
// column. The length 12000 is accepted but cut to the column's 9000.
TEST(HorizLineRecordTest, TheWidthIsAShareALengthOrTheWholeColumn) {
  const struct {
    const char* name;
    TShapeProps props;
    bool percent;
    // Tenths of a percent when percent is true, otherwise twips.
    std::int32_t width;
  } cases[] = {
      {"a share", RuleProps({{kPropPctHR, 500}}), true, 500},
      {"a share wins over a length", RuleProps({{kPropPctHR, 250}, {kPropWidthHR, 3000}}), true,
       250},
      {"a length", RuleProps({{kPropWidthHR, 4500}}), false, 4500},
      {"a length beyond the column shows the column", RuleProps({{kPropWidthHR, 12000}}), false,
       9000},
      {"a share below 1 % is no share", RuleProps({{kPropPctHR, 5}, {kPropWidthHR, 2000}}), false,
       2000},
      {"neither: the whole column", RuleProps({{kPropPctHR, 2000}, {kPropWidthHR, 40000}}), true,
       1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const THorizLineRecord record(c.props, 9000);
    EXPECT_EQ(record.PercentMode(), c.percent);
    EXPECT_EQ(record.Width(), c.width);
    // The unusable share is overwritten with 0 rather than removed; the default of -1 tells a
    // stored 0 from a missing property.
    if (!c.percent && c.props.Has(kPropPctHR)) {
      EXPECT_EQ(record.Props().Get(kPropPctHR, -1), 0) << "the share gives way";
    }
  }
}

TEST(HorizLineRecordTest, SwitchingTheUnitConvertsAgainstTheColumn) {
  THorizLineRecord record(RuleProps({{kPropPctHR, 500}}), 9000);
  // 500 thousandths of the 9000 twip column are 4500, and switching back gives 4500 * 1000 / 9000
  // = 500, so the round trip loses nothing here.
  record.SwitchToLength();
  EXPECT_EQ(record.Props().Get(kPropWidthHR, 0), 4500);
  EXPECT_EQ(record.Props().Get(kPropPctHR, -1), 0);
  record.SwitchToPercent();
  EXPECT_EQ(record.Props().Get(kPropPctHR, 0), 500);

  // Plain conversion would give 12000 * 1000 / 9000 = 1333, above the largest share, so the result
  // stops at 1000.
  THorizLineRecord wide(RuleProps({{kPropWidthHR, 12000}}), 9000);
  wide.SwitchToPercent();
  EXPECT_EQ(wide.Width(), 1000) << "a length beyond the column is the whole column";

  // With a column width of 0 there is nothing to divide by, and the whole column is the answer.
  THorizLineRecord nowhere(RuleProps({{kPropWidthHR, 3000}}), 0);
  nowhere.SwitchToPercent();
  EXPECT_EQ(nowhere.Width(), 1000) << "no column to take a share of";

  // A height out of range reads as 30 twips, which is 1.5 pt; one that is set within the range is
  // kept.
  THorizLineRecord high(RuleProps({{kPropHeightHR, 40000}}), 9000);
  EXPECT_EQ(high.Height(), 30);
  high.SetHeight(60);
  EXPECT_EQ(high.Height(), 60);
}

TEST(HorizLineRecordTest, EveryLineGetsItsFixedPropertiesAndTheLookIsStoredAsText) {
  // Each starting value is one that the initialisation must overwrite: another shape type, a
  // negative height and an outline that is switched on.
  TShapeProps props = RuleProps({{kPropShapeType, 75}, {kPropHeightHR, -4}, {kPropLine, 1}});
  InitHorizRuleProps(props);
  const std::string written = props.ToRtfProps();
  // Searching backwards from position 0 can match only at the very start, so this checks that the
  // shape type is the first group written.
  EXPECT_EQ(written.rfind("{\\sp{\\sn shapeType}{\\sv 1}}", 0), 0u) << written;
  for (const auto& [id, value] :
       std::initializer_list<std::pair<std::int32_t, std::int32_t>>{{kPropHeightHR, 30},
                                                                   {kPropFilled, 1},
                                                                   {kPropLine, 0},
                                                                   {kPropStandardHR, 1},
                                                                   {kPropNoShadeHR, 1},
                                                                   {kPropHorizRule, 1}})
    EXPECT_EQ(props.Get(id, -1), value) << id;
  // The height is the one property here that may differ from line to line: a valid 90 stays, where
  // the -4 above became 30.
  TShapeProps tall = RuleProps({{kPropHeightHR, 90}});
  InitHorizRuleProps(tall);
  EXPECT_EQ(tall.Get(kPropHeightHR, 0), 90);

  // The last property marks the shape as a rule and is not part of the look; it is there to show
  // that the stored text leaves it out.
  const TShapeProps look = RuleProps({{kPropFillColor, 0x0000FF},
                                      {kPropAlignHR, 2},
                                      {kPropPctHR, 500},
                                      {kPropHeightHR, 60},
                                      {kPropHorizRule, 1}});
  // The groups come out in an order of their own, not in the order given above: the share stands
  // before the alignment. The colour 0x0000FF is written as decimal 255.
  const std::string text = HorizLineDefaultsText(look);
  EXPECT_EQ(text,
            "{\\sp{\\sn fillColor}{\\sv 255}}{\\sp{\\sn pctHR}{\\sv 500}}"
            "{\\sp{\\sn alignHR}{\\sv 2}}{\\sp{\\sn dxHeightHR}{\\sv 60}}");
  // An unknown property name is added, and reading must pass over it without losing the groups
  // before it.
  const TShapeProps back = ShapePropsFromRtfGroups(text + "{\\sp{\\sn nonsense}{\\sv 1}}");
  // The two defaults differ, so a property missing on both sides cannot pass as equal.
  for (const std::int32_t id : {kPropFillColor, kPropAlignHR, kPropPctHR, kPropHeightHR})
    EXPECT_EQ(back.Get(id, -1), look.Get(id, -2)) << id;
  EXPECT_FALSE(back.Has(kPropHorizRule));
}

// ---- The dialog ----

class HorizLineDialogTest : public qm::testing::TWithFreshProgramState, public ::testing::Test {
 protected:
  // With this flag on, inserting opens no dialog and the modal actions would not run. One test
  // below switches it on, so it is reset both before and after each test.
  void SetUp() override { InsertOptions().horizontalLineWithoutDialog = false; }
  void TearDown() override { InsertOptions().horizontalLineWithoutDialog = false; }
};

TEST_F(HorizLineDialogTest, TheBoxesEditTheLineAndOKGivesItsFixedProperties) {
  TScriptedUserInterfaceScope ui;
  TShapeProps props = RuleProps({{kPropPctHR, 500}, {kPropAlignHR, 1}});
  uitest::TOnModal act([](QWidget& modal) {
    // The share 500 shows as 50 %. No height was given, so the box shows the default of 30 twips
    // as 1.5 pt.
    EXPECT_EQ(dialogtest::Shows(modal, "WEdt"), "50 %");
    EXPECT_EQ(dialogtest::Shows(modal, "WCmbBx"), "Percent");
    EXPECT_EQ(dialogtest::Shows(modal, "HEdt"), "1.5 pt");
    EXPECT_TRUE(dialogtest::Child<QRadioButton>(modal, "CBtn").isChecked());
    // The second entry is the length mode. Half of the 9000 twip column is 4500 twips, or 3.125
    // inches at 1440 to the inch, which the box rounds to 3.13.
    dialogtest::Choose(modal, "WCmbBx", 1);
    EXPECT_NE(dialogtest::Shows(modal, "WEdt").find("3.13"), std::string::npos)
        << "4500 twips in inches: " << dialogtest::Shows(modal, "WEdt");
    // A bare number is read in points here: 3 pt are stored as 60 twips.
    dialogtest::Type(modal, "HEdt", "3");
    dialogtest::Child<QRadioButton>(modal, "RBtn").click();
    dialogtest::Press(modal, TDlgButtonKind::kOK);
  });
  ASSERT_TRUE(ExecHorizontalLineDialog(props, 9000));
  // Without this check a dialog that did not open would skip the expectations inside the action
  // unnoticed.
  ASSERT_TRUE(act.Ran());
  EXPECT_EQ(props.Get(kPropWidthHR, 0), 4500);
  EXPECT_EQ(props.Get(kPropPctHR, -1), 0);
  EXPECT_EQ(props.Get(kPropHeightHR, 0), 60);
  EXPECT_EQ(props.Get(kPropAlignHR, 0), 2);
  EXPECT_EQ(props.Get(kPropHorizRule, 0), 1);
  EXPECT_EQ(props.Get(kPropStandardHR, 0), 1);
}

TEST_F(HorizLineDialogTest, AnInvalidBoxKeepsItOpenAndDefaultStoresTheLookOnYes) {
  TScriptedUserInterfaceScope ui;
  // The answers are used in the order the questions come, so the presses in the action must keep
  // this order.
  ui->answers = {kResultOK, kResultNo, kResultYes};  // the invalid width, then Default twice
  TShapeProps props = RuleProps({{kPropPctHR, 500}, {kPropFillColor, 0x0000FF}});
  const std::string before = GetConfigMan().Options().general.horizontalLineProperties;
  bool stayedOpen = false;
  uitest::TOnModal act([&](QWidget& modal) {
    auto& form = dynamic_cast<THRForm&>(modal);
    dialogtest::Type(modal, "WEdt", "0");
    dialogtest::Press(modal, TDlgButtonKind::kOK);
    // A width of 0 is refused: the form has no modal result yet, so the action can go on typing
    // into it.
    stayedOpen = form.ModalResult() == kModalNone;
    dialogtest::Type(modal, "WEdt", "25");
    dialogtest::Child<QPushButton>(modal, "DefBtn").click();
    EXPECT_EQ(GetConfigMan().Options().general.horizontalLineProperties, before) << "No";
    // The look is stored at the moment of Yes, with the 25 % now in the box. The Cancel that
    // follows drops the edit of the line but not this stored look.
    dialogtest::Child<QPushButton>(modal, "DefBtn").click();
    dialogtest::Press(modal, TDlgButtonKind::kCancel);
  });
  EXPECT_FALSE(ExecHorizontalLineDialog(props, 9000));
  ASSERT_TRUE(act.Ran());
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(GetConfigMan().Options().general.horizontalLineProperties,
            "{\\sp{\\sn fillColor}{\\sv 255}}{\\sp{\\sn pctHR}{\\sv 250}}");
  EXPECT_EQ(props.Get(kPropPctHR, 0), 500) << "Cancel keeps the line";
}

TEST_F(HorizLineDialogTest, OmittingTheDialogSaysHowToGetItBack) {
  TScriptedUserInterfaceScope ui;
  TShapeProps props;
  uitest::TOnModal act([](QWidget& modal) {
    dialogtest::Child<QCheckBox>(modal, "OmitBox").click();
    // The choice to omit the dialog holds even though the dialog is cancelled.
    dialogtest::Press(modal, TDlgButtonKind::kCancel);
  });
  ExecHorizontalLineDialog(props, 9000);
  ASSERT_TRUE(act.Ran());
  EXPECT_TRUE(InsertOptions().horizontalLineWithoutDialog);
  ASSERT_EQ(ui->asked.size(), 1u);
  EXPECT_EQ(ui->asked[0].text.rfind("From now on Quilmere will not display dialogs", 0), 0u);
}

// ---- Through the commands ----

class THorizLineWorld : public TRuleWorld {
 public:
  // Installs the workers and the real dialog behind the commands, and stores a look that is easy
  // to recognise: the grey 8421504 (0x808080) and alignment 1, with no width at all.
  THorizLineWorld() {
    InstallEditingWorkers();
    InstallObjectCommands();
    InstallHorizontalLineDialog();
    GetConfigMan().Options().general.horizontalLineProperties =
        "{\\sp{\\sn fillColor}{\\sv 8421504}}{\\sp{\\sn alignHR}{\\sv 1}}";
  }
};

TEST_F(HorizLineDialogTest, InsertingStartsFromTheStoredLookAndIsOneStep) {
  THorizLineWorld w;
  w.Text({u"Alpha", u"Beta"});
  w.Caret(1, 0);
  const std::string before = w.Dump();
  uitest::TOnModal act([](QWidget& modal) {
    auto& form = dynamic_cast<THRForm&>(modal);
    EXPECT_EQ(form.Record().Color(), 8421504);
    EXPECT_EQ(form.Record().Alignment(), 1);
    // The stored look has no width, so the form starts as a share of the whole column and the
    // typed 50 means 50 %, stored as 500.
    dialogtest::Type(modal, "WEdt", "50");
    dialogtest::Press(modal, TDlgButtonKind::kOK);
  });
  InsertHorizontalLine(w.doc);
  ASSERT_TRUE(act.Ran());
  ASSERT_EQ(w.doc.Shapes.size(), 1u);
  const TShape& line = *w.doc.Shapes.front();
  EXPECT_TRUE(line.IsHorizontalLine());
  EXPECT_EQ(line.props.Get(kPropPctHR, 0), 500);
  EXPECT_EQ(line.props.Get(kPropAlignHR, 0), 1);
  EXPECT_EQ(line.props.Get(kPropFillColor), 8421504);
  ASSERT_EQ(w.doc.UndoList.size(), 1u);
  w.doc.Undo();
  EXPECT_EQ(w.Dump(), before);
}

TEST_F(HorizLineDialogTest, FormattingIsOneStepAndAnUnchangedOKNone) {
  THorizLineWorld w;
  w.Text({u"Alpha"});
  w.Caret(0, 0);
  {
    const TScriptedUserInterfaceScope ui;
    // The dialog is omitted for this one insertion, so the line is made from the stored look
    // without a modal action.
    InsertOptions().horizontalLineWithoutDialog = true;
    InsertHorizontalLine(w.doc);
    InsertOptions().horizontalLineWithoutDialog = false;
  }
  ASSERT_EQ(w.doc.Shapes.size(), 1u);
  // The insertion is itself an undo step; clearing it lets the counts below stand for the
  // formatting alone.
  w.doc.ClearUndoHistory();
  // Looks for the paragraph that holds the line instead of assuming its number, and selects just
  // its one character, which the format command then works on.
  for (std::int32_t p = 0; p < w.doc.ParCount(); ++p) {
    if (ShapeAt(w.doc, MakePos(p, 0))) w.Sel(p, 0, p, 1);
  }
  const std::string before = w.Dump();
  uitest::TOnModal unchanged(
      [](QWidget& modal) { dialogtest::Press(modal, TDlgButtonKind::kOK); });
  ExecutePictureCommand(w.doc, 15110);
  ASSERT_TRUE(unchanged.Ran());
  // OK on untouched boxes must leave no empty step that the user would have to undo.
  EXPECT_TRUE(w.doc.UndoList.empty());
  uitest::TOnModal wider([](QWidget& modal) {
    // Going from a share to a length counts as a change although the line keeps its visible width;
    // the 0 checked below is the share giving way.
    dialogtest::Choose(modal, "WCmbBx", 1);
    dialogtest::Press(modal, TDlgButtonKind::kOK);
  });
  ExecutePictureCommand(w.doc, 15110);
  ASSERT_TRUE(wider.Ran());
  EXPECT_EQ(w.doc.Shapes.front()->props.Get(kPropPctHR, -1), 0);
  ASSERT_EQ(w.doc.UndoList.size(), 1u);
  w.doc.Undo();
  EXPECT_EQ(w.Dump(), before);
}

// ---- Pictures ----

class HorizLineDialogPicturesTest : public qm::testing::TWithFreshProgramState,
                                    public ::testing::Test {};

TEST_F(HorizLineDialogPicturesTest, PercentAndLength) {
  for (const bool percent : {true, false}) {
    const TShapeProps props = percent ? RuleProps({{kPropPctHR, 500}, {kPropAlignHR, 1},
                                                   {kPropFillColor, 0x0000FF}})
                                      : RuleProps({{kPropWidthHR, 4500}});
    // The form is shown without being run modally, so the loop goes on and can draw it.
    THRForm form(props, 9000);
    form.show();
    const QImage picture = uitest::RenderedWidget(form);
    // The suffix gives each display scale its own reference picture.
    const QString name =
        QString(percent ? "horizontal-line-percent" : "horizontal-line-length") +
        uitest::ScaleSuffix();
    EXPECT_TRUE(painttest::MatchesGoldenIn(painttest::GoldenFolderBeside(__FILE__), picture,
                                           name.toUtf8().constData()));
    uitest::SaveForLooking(QPixmap::fromImage(picture), name);
  }
}

}  // namespace
}  // namespace qm::test
