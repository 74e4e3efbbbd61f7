// The Paragraph Format and Tabs dialogs driven offscreen through their
// commands: each row changes controls, and the document then holds the
// change as one step that Undo takes back to the first dump; refusals keep
// the dialog open with their message; Cancel changes nothing. Then the
// dialogs' pictures.
#include "dialogs/ParagraphDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/ProgramState.h"
#include "core/TabStops.h"
#include "core/settings/ConfigMan.h"
#include "dialogs/DialogDriving.h"
#include "dialogs/TabsDialog.h"
#include "platform/gui/GuiPaintSupport.h"
#include "program/Templates.h"
#include "support/ScriptedUserInterface.h"
#include "ui/RuleWorld.h"
#include "ui/UiTestSupport.h"
#include "ui/commands/FormattingDialogs.h"
#include "ui/commands/ParagraphFormatCommands.h"

namespace qm {
namespace {

using TDialogAttrs = std::vector<std::pair<int, std::int32_t>>;
using TAct = std::function<void(QWidget& form)>;

using dialogtest::Child;
using dialogtest::Choose;
using dialogtest::Press;
using dialogtest::Shows;
using dialogtest::Type;

// A rule world with the paragraph commands and dialogs installed and plain paragraphs to start
// from. The tests build a new one for each case, so attributes and undo steps do not carry over.
class TDialogWorld : public test::TRuleWorld {
 public:
  TDialogWorld() {
    InstallParagraphCommands();
    InstallParagraphDialogs();
    Plain();
  }
  // Takes the installed dialogs out again, so that they do not stay behind for a test that runs
  // later in the same process.
  ~TDialogWorld() override { SetParagraphDialogs({}); }
  std::int32_t Attr(int attribute, std::int32_t paragraph = 0) {
    return GetAttr(doc.Par(paragraph).format, attribute);
  }
  // Writes straight into the paragraph's format and leaves no undo step, so a test can prepare its
  // start and then count just the steps its dialog adds.
  void Set(const TDialogAttrs& attrs, std::int32_t paragraph = 0) {
    for (const auto& [attribute, value] : attrs) {
      SetAttr(doc.Par(paragraph).format, attribute, value);
    }
  }
  // Runs the command with `act` on its dialog; true when the dialog showed.
  bool Visit(std::int32_t command, const TAct& act) {
    // The handler is armed before the command, because ExecuteCommand returns only after the modal
    // dialog closes. `act` must therefore end by closing it. Ran() then tells a dialog that was
    // shown from a command that did nothing.
    uitest::TOnModal onModal(act);
    ExecuteCommand(command);
    return onModal.Ran();
  }
};

// One visit to the dialog. An empty `after` is itself an expectation, that neither the document
// nor the undo list changes, and an empty `message` means that no message may appear.
struct TDialogCase {
  const char* name;
  TDialogAttrs before;  // of the first paragraph, the caret in it
  TAct act;             // ends with OK or Cancel
  TDialogAttrs after;   // empty: nothing changes and no step is kept
  std::string message = {};
};

TEST(ParagraphDialogTest, EachVisitIsOneStepThatUndoGivesBack) {
  const TDialogCase cases[] = {
      {"centred with 1.5 lines",
       {},
       [](QWidget& f) {
         Choose(f, "AlignBx", 1);
         // Line spacing counts 240 to a line when the multiple flag is 1, so 1.5 lines are stored
         // as 360.
         Choose(f, "LSpBx", 1);
         Press(f, TDlgButtonKind::kOK);
       },
       {{kParAlignment, 1}, {kParLineSpacing, 360}, {kParLineSpacingMultiple, 1}}},
      {"the left box of a hanging indent shows the first line",
       {{kParLeftIndent, 1440}, {kParFirstIndent, -360}},
       [](QWidget& f) {
         // The box shows where the first line starts, while the attribute holds the indent of the
         // other lines: 1440 - 360 = 1080 twips, or 0.75 in. On OK the outdent is added back, so a
         // typed 1 in is stored as 1440 + 360 = 1800.
         EXPECT_EQ(Shows(f, "LIEdt"), "0.75 in");
         EXPECT_EQ(Shows(f, "FIBx"), "Outdent");
         EXPECT_EQ(Shows(f, "FIEdt"), "0.25 in");
         Type(f, "LIEdt", "1");
         Press(f, TDlgButtonKind::kOK);
       },
       {{kParLeftIndent, 1800}, {kParFirstIndent, -360}}},
      {"Outdent with no amount",
       {{kParLeftIndent, 720}},
       [](QWidget& f) {
         Choose(f, "FIBx", kFirstLineOutdent);
         // Choosing Outdent fills in 0.5 in by itself and leaves the left box alone. The stored
         // left indent then grows by the outdent: 720 + 720 = 1440, with a first indent of -720.
         EXPECT_EQ(Shows(f, "FIEdt"), "0.5 in");
         EXPECT_EQ(Shows(f, "LIEdt"), "0.5 in");
         Press(f, TDlgButtonKind::kOK);
       },
       {{kParLeftIndent, 1440}, {kParFirstIndent, -720}}},
      {"Auto typed before, 6 pt after",
       {},
       [](QWidget& f) {
         // Auto is stored as the special value -20, while a number typed in points is stored in
         // twips: 6 pt is 6 x 20 = 120.
         Type(f, "SBEdt", "Auto");
         Type(f, "SAEdt", "6");
         Press(f, TDlgButtonKind::kOK);
       },
       {{kParSpaceBefore, -20}, {kParSpaceAfter, 120}}},
      {"Multiple then 1.50 keeps Multiple",
       {},
       [](QWidget& f) {
         Choose(f, "LSpBx", kLineMultiple);
         Type(f, "LSpEdt", "1.5");
         // Multiple at 1.5 is stored exactly like the 1.5 lines choice, so the box must not jump
         // to that entry while the amount is being typed.
         EXPECT_EQ(Shows(f, "LSpBx"), "Multiple");
         Press(f, TDlgButtonKind::kOK);
       },
       {{kParLineSpacing, 360}, {kParLineSpacingMultiple, 1}}},
      {"exactly 18 pt",
       {},
       [](QWidget& f) {
         Choose(f, "LSpBx", kLineExactly);
         // Exact spacing is stored as a negative number of twips with the multiple flag at 0: 18
         // pt x 20 = 360, kept as -360.
         Type(f, "LSpEdt", "18");
         Press(f, TDlgButtonKind::kOK);
       },
       {{kParLineSpacing, -360}, {kParLineSpacingMultiple, 0}}},
      {"keeps on the second page",
       {},
       [](QWidget& f) {
         Child<QCheckBox>(f, "KWNChkBx").click();
         Child<QCheckBox>(f, "IntactBx").click();
         Press(f, TDlgButtonKind::kOK);
       },
       {{kParKeepWithNext, 1}, {kParKeepTogether, 1}}},
      // 22 in over a 1 in outdent would store 23 in, past the 16-bit
      // attribute's range: the box refuses it with its range.
      {"22 in over an outdent is refused",
       {{kParLeftIndent, 1440}, {kParFirstIndent, -1440}},
       [](QWidget& f) {
         Type(f, "LIEdt", "22");
         Press(f, TDlgButtonKind::kOK);
         // The refusal must leave the dialog open, which is why the row has to close it with
         // Cancel. The upper limit of 21 in comes from the outdent: 21 + 1 = 22 in is 31680 twips
         // and fits in 16 bits, 23 in is 33120 and does not.
         ASSERT_TRUE(f.isVisible());
         Press(f, TDlgButtonKind::kCancel);
       },
       {},
       "The number must be between -22 in and 21 in."},
      {"Cancel changes nothing",
       {},
       [](QWidget& f) {
         Choose(f, "AlignBx", 3);
         Press(f, TDlgButtonKind::kCancel);
       },
       {}},
      {"OK untouched adds no step",
       {{kParAlignment, 2}},
       [](QWidget& f) { Press(f, TDlgButtonKind::kOK); },
       {}},
  };
  for (const TDialogCase& c : cases) {
    SCOPED_TRACE(c.name);
    TDialogWorld w;
    testing::TScriptedUserInterfaceScope ui;
    w.Set(c.before);
    w.Caret(0, 2);
    // Taken after the starting attributes are set, so Undo is compared with the prepared paragraph
    // and not with a plain one.
    const std::string before = w.Dump();
    const std::size_t steps = w.doc.UndoList.size();
    ASSERT_TRUE(w.Visit(9000, c.act));
    std::vector<std::string> messages;
    for (const auto& asked : ui->asked) messages.push_back(asked.text);
    // The whole list is compared, so a message that a row did not expect fails it as well.
    EXPECT_EQ(messages,
              c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
    if (c.after.empty()) {
      // The count and the dump are checked separately: a step that changes nothing would leave the
      // dump equal but still give the user an empty Undo.
      EXPECT_EQ(w.doc.UndoList.size(), steps);
      EXPECT_EQ(w.Dump(), before);
      continue;
    }
    for (const auto& [attribute, value] : c.after) EXPECT_EQ(w.Attr(attribute), value) << attribute;
    EXPECT_EQ(w.Attr(kParAlignment, 1), 0) << "the next paragraph stays as it was";
    // Stops here if no step was added, as the Undo below would then have nothing of this visit to
    // take back.
    ASSERT_EQ(w.doc.UndoList.size(), steps + 1);
    w.doc.Undo();
    EXPECT_EQ(w.Dump(), before);
  }
}

// Paragraphs whose alignments differ show none; a change elsewhere leaves
// each its own.
TEST(ParagraphDialogTest, MixedValuesStayUnlessTouched) {
  TDialogWorld w;
  w.Set({{kParAlignment, 1}}, 0);
  w.Set({{kParAlignment, 2}}, 1);
  // The selection reaches from the first paragraph into the second, so the dialog has to merge two
  // different alignments.
  w.Sel(0, 0, 1, 2);
  ASSERT_TRUE(w.Visit(9000, [](QWidget& f) {
    EXPECT_EQ(Child<QComboBox>(f, "AlignBx").currentIndex(), -1);
    Choose(f, "LSpBx", kLineDouble);
    Press(f, TDlgButtonKind::kOK);
  }));
  EXPECT_EQ(w.Attr(kParAlignment, 0), 1);
  EXPECT_EQ(w.Attr(kParAlignment, 1), 2);
  // Double is 2 x 240 = 480 and goes to both paragraphs, while the untouched alignment box writes
  // nothing over 1 and 2.
  EXPECT_EQ(w.Attr(kParLineSpacing, 0), 480);
  EXPECT_EQ(w.Attr(kParLineSpacing, 1), 480);
}

// With the Format Brush on the dialog edits the brush's format: mixed
// values may stay and the outline level is fixed; the document does not
// change.
TEST(ParagraphDialogTest, TheBrushFormatIsEditedInstead) {
  TDialogWorld w;
  w.Caret(0, 1);
  w.FormatBrushOn();
  // Gives the brush a value that the test leaves alone in the dialog, to show that OK keeps it.
  SetAttr(FormatBrush().parFormat, kParSpaceAfter, 240);
  const std::string before = w.Dump();
  ASSERT_TRUE(w.Visit(9000, [](QWidget& f) {
    EXPECT_FALSE(Child<QComboBox>(f, "OutlineBx").isEnabled());
    // An attribute the brush leaves undefined shows as a half-checked box. OK must keep it
    // undefined and not turn it into on or off, which is checked below.
    EXPECT_EQ(Child<QCheckBox>(f, "KWNChkBx").checkState(), Qt::PartiallyChecked);
    Choose(f, "AlignBx", 2);
    Press(f, TDlgButtonKind::kOK);
  }));
  EXPECT_EQ(GetAttr(FormatBrush().parFormat, kParAlignment), 2);
  EXPECT_EQ(GetAttr(FormatBrush().parFormat, kParSpaceAfter), 240);
  EXPECT_EQ(GetAttr(FormatBrush().parFormat, kParKeepWithNext), kUndefined);
  EXPECT_EQ(w.Dump(), before);
  EXPECT_TRUE(w.doc.UndoList.empty());
}

// "&Default..." asks, then gives the dialog's format to the whole default
// template; open in a window, the template takes it there as one step. No
// changes nothing.
TEST(ParagraphDialogTest, DefaultGoesToTheTemplateAfterTheQuestion) {
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes);
    TDialogWorld w;
    testing::TScriptedUserInterfaceScope ui;
    // The scripted interface gives this answer to the question, so no real message box opens.
    ui->answers = {yes ? kResultYes : kResultNo};
    const TDefDocTemplates& templates = GetConfigMan().Options().templates;
    // The document takes the path of the default template, which makes it the open window that the
    // new default has to reach.
    w.doc.FileName = TemplatePath(TemplateOfFormat(templates, templates.defaultFormat));
    w.Caret(1, 1);
    const std::string before = w.Dump();
    ASSERT_TRUE(w.Visit(9000, [](QWidget& f) {
      Choose(f, "AlignBx", 2);
      Child<QPushButton>(f, "DefaultBtn").click();
      // The dialog is left with Cancel, so the change checked below comes from the Default button
      // and its question, not from OK.
      Press(f, TDlgButtonKind::kCancel);
    }));
    ASSERT_EQ(ui->asked.size(), 1u);
    EXPECT_EQ(ui->asked[0].text,
              "Do you want the current paragraph settings to become the default paragraph "
              "settings?\r\rThis change will affect all new documents created from the "
              "\"Normal.rtf\" template.");
    if (!yes) {
      EXPECT_EQ(w.Dump(), before);
      continue;
    }
    // The caret was in the second paragraph, so finding the alignment in the others too shows that
    // the whole template took it.
    for (std::int32_t p = 0; p < w.doc.ParCount(); ++p) EXPECT_EQ(w.Attr(kParAlignment, p), 2);
    // Changing several paragraphs still counts as a single step, so one Undo brings the old
    // template back.
    ASSERT_EQ(w.doc.UndoList.size(), 1u);
    w.doc.Undo();
    EXPECT_EQ(w.Dump(), before);
  }
}

// The find window's formats cannot be reached yet: their commands say so.
TEST(ParagraphDialogTest, FindFormatsWaitForTheFindWindow) {
  TDialogWorld w;
  w.context->missingTools = {TProgramTool::kFindReplaceWindow};
  EXPECT_TRUE(IsCommandEnabled(9000));
  for (const std::int32_t command : {9001, 9002}) {
    EXPECT_FALSE(IsCommandEnabled(command));
    // The text is asked for without naming a command, so it is read directly after the check it
    // belongs to.
    EXPECT_EQ(DisabledReasonText(), "the find and replace window is not part of this version");
  }
}

// A paragraph with a tab table; the Tabs command edits it and the default
// width in one step.
class TTabsWorld : public TDialogWorld {
 public:
  explicit TTabsWorld(const TTabTable& stops) {
    // The attribute holds an index into the shared tab tables, not the stops themselves, so the
    // table is shared first and its index stored.
    Set({{kParTabTable, SharedTabManager().Share(stops)}});
    Caret(0, 1);
  }
  TTabTable Stops() {
    const std::int32_t index = Attr(kParTabTable);
    // An index of zero or less means that the paragraph has no table, and it must not be looked
    // up.
    return index > 0 ? SharedTabManager().Table(index) : TTabTable{};
  }
};

TEST(ParagraphDialogTest, ATabMovedOntoAnotherLeavesTheOther) {
  TTabsWorld w(
      {PackTabStop(720, kTabLeft, kLeaderNone), PackTabStop(1440, kTabRight, kLeaderDots)});
  const std::string before = w.Dump();
  ASSERT_TRUE(w.Visit(9280, [](QWidget& f) {
    EXPECT_EQ(uitest::ItemTexts(Child<QListWidget>(f, "TabStopLstBx")),
              (std::vector<std::string>{"0.5 in", "1 in"}));
    EXPECT_EQ(Shows(f, "DefTabStopUpDnEdt"), "0.5 in");
    // Armed before the click, because the position dialog opens modally on top of the Tabs dialog
    // and the click does not return until it closes.
    uitest::TOnModal position([](QWidget& p) {
      EXPECT_EQ(Shows(p, "Edt"), "0.5 in");
      Type(p, "Edt", "1");
      Press(p, TDlgButtonKind::kOK);
    });
    Child<QPushButton>(f, "EditTabStopBtn").click();
    EXPECT_TRUE(position.Ran());
    Type(f, "DefTabStopUpDnEdt", "1");
    Press(f, TDlgButtonKind::kOK);
  }));
  // The moved stop was left-aligned without a leader. The one already at 1 in keeps its right
  // alignment and dots, and a single stop remains.
  EXPECT_EQ(w.Stops(), (TTabTable{PackTabStop(1440, kTabRight, kLeaderDots)}));
  EXPECT_EQ(w.doc.DefaultTabWidth, 1440);
  // The stops belong to the paragraph and the default width to the document, yet both changes
  // share one step, so one Undo returns both.
  ASSERT_EQ(w.doc.UndoList.size(), 1u);
  w.doc.Undo();
  EXPECT_EQ(w.Dump(), before);
  EXPECT_EQ(w.doc.DefaultTabWidth, 720);
}

TEST(ParagraphDialogTest, ARightTabWithDotsIsAddedAndCancelKeepsTheList) {
  TTabsWorld w({});
  ASSERT_TRUE(w.Visit(9280, [](QWidget& f) {
    EXPECT_FALSE(Child<QPushButton>(f, "DelTabStopBtn").isEnabled());
    uitest::TOnModal position([](QWidget& p) {
      EXPECT_EQ(Shows(p, "Edt"), "");
      Type(p, "Edt", "3");
      Press(p, TDlgButtonKind::kOK);
    });
    Child<QPushButton>(f, "AddTabStopBtn").click();
    // The radio buttons act on the selected stop, and the stop just added is the selected one, so
    // these clicks change it from its starting alignment and leader.
    Child<QRadioButton>(f, "RightAlignRadBtn").click();
    Child<QRadioButton>(f, "DotsLeaderRadBtn").click();
    Press(f, TDlgButtonKind::kOK);
  }));
  // 3 in x 1440 = 4320 twips.
  EXPECT_EQ(w.Stops(), (TTabTable{PackTabStop(4320, kTabRight, kLeaderDots)}));

  const std::string before = w.Dump();
  ASSERT_TRUE(w.Visit(9280, [](QWidget& f) {
    Child<QPushButton>(f, "DelTabStopBtn").click();
    Press(f, TDlgButtonKind::kCancel);
  }));
  EXPECT_EQ(w.Dump(), before);
  // The one step is from the first visit; deleting the stop and then cancelling adds none.
  EXPECT_EQ(w.doc.UndoList.size(), 1u);
}

TEST(ParagraphDialogTest, The51stStopIsRefused) {
  TTabTable full;
  // Fills the table to its limit with stops 100 twips apart, so no two share a position and merge.
  for (int i = 1; i <= kMaxTabStops; ++i) full.push_back(PackTabStop(100 * i, kTabLeft, 0));
  TTabsWorld w(full);
  testing::TScriptedUserInterfaceScope ui;
  ASSERT_TRUE(w.Visit(9280, [](QWidget& f) {
    // This handler is expected not to run, as the refusal comes before a position is asked for. If
    // the dialog did open, it would cancel it and the check on Ran() would fail.
    uitest::TOnModal position([](QWidget& p) { Press(p, TDlgButtonKind::kCancel); });
    Child<QPushButton>(f, "AddTabStopBtn").click();
    EXPECT_FALSE(position.Ran());
    EXPECT_EQ(Child<QListWidget>(f, "TabStopLstBx").count(), kMaxTabStops);
    Press(f, TDlgButtonKind::kCancel);
  }));
  ASSERT_EQ(ui->asked.size(), 1u);
  EXPECT_EQ(ui->asked[0].text, "Too many tab stops.");
  EXPECT_EQ(ui->asked[0].kind, TMsgKind::kInformation);
}

// From the paragraph dialog the Tabs dialog has no default width, and the
// stops it returns become the record's table.
TEST(ParagraphDialogTest, TabsFromTheParagraphDialogHideTheDefaultWidth) {
  TDialogWorld w;
  w.Caret(0, 1);
  ASSERT_TRUE(w.Visit(9000, [](QWidget& f) {
    // Three dialogs are nested here, and each handler is armed before the click or menu action
    // that opens its dialog.
    uitest::TOnModal tabs([](QWidget& t) {
      EXPECT_EQ(t.findChild<QLineEdit*>("DefTabStopUpDnEdt"), nullptr);
      uitest::TOnModal position([](QWidget& p) {
        Type(p, "Edt", "2");
        Press(p, TDlgButtonKind::kOK);
      });
      Child<QPushButton>(t, "AddTabStopBtn").click();
      Press(t, TDlgButtonKind::kOK);
    });
    auto* more = f.findChild<QMenu*>();
    ASSERT_NE(more, nullptr);
    // The first entry of the dialog's menu opens the Tabs dialog.
    more->actions().at(0)->trigger();
    EXPECT_TRUE(tabs.Ran());
    // OK in the Tabs dialog just hands the stops back; this OK writes them to the document.
    Press(f, TDlgButtonKind::kOK);
  }));
  EXPECT_EQ(SharedTabManager().Table(w.Attr(kParTabTable)),
            (TTabTable{PackTabStop(2880, kTabLeft, kLeaderNone)}));
  EXPECT_EQ(w.doc.DefaultTabWidth, 720);
}

// Both pages of the paragraph dialog, the Tabs and Tab position dialogs,
// compared with golden pictures at the scale the tests run at.
class ParagraphDialogPicturesTest : public ::testing::Test {
 protected:
  void Compare(QWidget& form, const QString& name) {
    form.show();
    const QImage image = uitest::RenderedWidget(form);
    // The scale is part of the picture's name, so each scale is compared with a golden picture of
    // its own.
    const QString full = name + uitest::ScaleSuffix();
    EXPECT_TRUE(painttest::MatchesGoldenIn(painttest::GoldenFolderBeside(__FILE__), image,
                                           full.toUtf8().constData()));
    // A mismatch above does not end the function, so the picture is saved for looking at in that
    // case too.
    uitest::SaveForLooking(QPixmap::fromImage(image), full);
    form.hide();
  }
};

TEST_F(ParagraphDialogPicturesTest, ParagraphTabsAndTabPosition) {
  // Attributes missing from the list below, such as keep together, stay undefined, so the pictures
  // also cover how the dialog shows an unset value.
  TParFormat format = AllUndefinedParFormat();
  // Picked to show special cases: a hanging indent (left box 0.75 in), Auto before, 6 pt after,
  // and 300 / 240 = 1.25 lines, which needs the Multiple entry.
  const std::pair<int, std::int32_t> attrs[] = {
      {kParAlignment, 3},      {kParOutlineLevel, 9},  {kParLeftIndent, 1440},
      {kParFirstIndent, -360}, {kParRightIndent, 0},   {kParSpaceBefore, -20},
      {kParSpaceAfter, 120},   {kParLineSpacing, 300}, {kParLineSpacingMultiple, 1},
      {kParKeepWithNext, 1},   {kParWidowControl, 0},
  };
  for (const auto& [attribute, value] : attrs) SetAttr(format, attribute, value);
  TParFormatForm paragraph(format, 0);
  paragraph.Pages().setCurrentIndex(0);
  Compare(paragraph, "paragraph-indents");
  paragraph.Pages().setCurrentIndex(1);
  Compare(paragraph, "paragraph-breaks");

  TEditTabsForm tabs(720,
                     {PackTabStop(720, kTabLeft, 0), PackTabStop(2160, kTabDecimal, 0),
                      PackTabStop(4320, kTabRight, kLeaderDots)},
                     2);
  Compare(tabs, "tabs");
  // 2160 twips is 1.5 in.
  TEditTabStopForm position(2160);
  Compare(position, "tab-position");
}

}  // namespace
}  // namespace qm
