// Page Settings, Columns, Footnote & Endnote, Convert Notes, Line Numbers
// and Page Numbering Format: the records' rules as tables, each dialog
// driven on a small document with what one undo gives back, and their
// pictures.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include "core/PaperSizes.h"
#include "core/settings/ConfigMan.h"
#include "dialogs/ColumnsDialog.h"
#include "dialogs/DialogDriving.h"
#include "dialogs/LineNumbersDialog.h"
#include "dialogs/NotesDialog.h"
#include "dialogs/PageNumbersDialog.h"
#include "dialogs/PageSettingsDialog.h"
#include "document/Sections.h"
#include "core/Fonts.h"
#include "document/FieldPlaces.h"
#include "document/Fields.h"
#include "layout/SelectionFormats.h"
#include "editing/NoteCommands.h"
#include "layout/SelectionQueries.h"
#include "platform/gui/GuiPaintSupport.h"
#include "dialogs/DialogPictures.h"
#include "support/FreshProgramState.h"
#include "support/ScriptedUserInterface.h"
#include "ui/RuleWorld.h"
#include "ui/UiTestSupport.h"
#include "ui/commands/ObjectCommands.h"
#include "ui/commands/SymbolPicker.h"
#include "ui/dialogs/QtUserInterface.h"
#include "ui/dialogs/ValueEdit.h"

namespace qm::test {
namespace {

using namespace qm::dialogtest;
using qm::testing::TScriptedUserInterfaceScope;

// Sides and margins are written over the defaults, so the figures in these tests do not depend on
// them: 12240 by 15840 twips is 8.5 by 11 inches, and margins of 1440 leave a text width of 9360.
TPageParams LetterPage() {
  TPageParams page{};
  SetDefaultPageSetup(page);
  page.pageWidth = 12240;
  page.pageHeight = 15840;
  page.landscape = 0;
  page.leftMargin = page.rightMargin = 1440;
  page.topMargin = page.bottomMargin = 1440;
  return page;
}

// Asks the paper list for the name, so the expectations follow its wording.
std::string PaperName(std::int32_t width, std::int32_t height) {
  return PaperSizeName(PaperSizeIndex(width, height), false);
}

// ---- Page Settings: the record ----

struct TPaperCase {
  const char* name;
  std::int32_t width, height;
  bool custom;
};

TEST(PageSettingsRecordTest, PaperListKnowsSizesWithinTheTolerance) {
  const TPaperCase cases[] = {
      {"letter", 12240, 15840, false},
      {"letter within 20 twips", 12250, 15850, false},
      {"letter lying", 15840, 12240, false},
      {"custom", 12300, 15840, true},
  };
  for (const TPaperCase& c : cases) {
    TFreshProgramState fresh;
    TPageParams page = LetterPage();
    page.pageWidth = c.width;
    page.pageHeight = c.height;
    TPageFormatForm form(nullptr, page, TPageScopeLimit::kWholeDocument);
    // 12250 by 15850 is 10 twips off on both sides and still counts as Letter, and so does the
    // page with its sides exchanged. 12300 is 60 off and becomes custom.
    EXPECT_EQ(Shows(form, "SizeBx"), c.custom ? "custom" : PaperName(12240, 15840)) << c.name;
    // The custom row is added last, at index kCustomPaperRow, and only for a page that matches no
    // paper. The list is therefore one row longer in that case alone.
    auto& box = Child<QComboBox>(form, "SizeBx");
    EXPECT_EQ(box.count(), c.custom ? kCustomPaperRow + 1 : kCustomPaperRow) << c.name;
  }
}

TEST(PageSettingsRecordTest, PaperAndOrientationSetTheSides) {
  const int a4 = PaperSizeIndex(11905, 16838);
  // A4 has to be a real row of the list. If it fell on the custom row, the A4 cases below would
  // choose "custom", which leaves the page as it is.
  ASSERT_LT(a4, kCustomPaperRow);
  // Choosing a paper follows the orientation: lying A4 is 16838 by 11905, and a mixed orientation
  // becomes upright. Choosing an orientation exchanges the sides only when the old one is known;
  // from a mixed one the sides stay and just the field is set.
  struct TCase {
    const char* name;
    std::int8_t landscape;
    std::function<void(TPageSettingsRecord&)> act;
    std::int32_t width, height;
    std::int8_t orientation;
  } const cases[] = {
      {"A4 lying", 1, [a4](TPageSettingsRecord& r) { r.ChoosePaper(a4); }, 16838, 11905, 1},
      {"A4 from a mixed orientation", kUndefined8,
       [a4](TPageSettingsRecord& r) { r.ChoosePaper(a4); }, 11905, 16838, 0},
      {"custom leaves the page", 0, [](TPageSettingsRecord& r) { r.ChoosePaper(kCustomPaperRow); },
       12240, 15840, 0},
      {"landscape exchanges", 0, [](TPageSettingsRecord& r) { r.ChooseOrientation(1); }, 15840,
       12240, 1},
      {"and back", 0,
       [](TPageSettingsRecord& r) {
         // Two exchanges in a row must give back the same sides, so this case catches one that
         // loses a value.
         r.ChooseOrientation(1);
         r.ChooseOrientation(0);
       },
       12240, 15840, 0},
      {"from mixed only the field", kUndefined8,
       [](TPageSettingsRecord& r) { r.ChooseOrientation(1); }, 12240, 15840, 1},
  };
  for (const auto& c : cases) {
    TPageSettingsRecord record{LetterPage()};
    // The record starts with Letter's upright sides whatever orientation the case sets. The sides
    // expected for a paper must therefore come from the choice and not from the start.
    record.page.landscape = c.landscape;
    c.act(record);
    EXPECT_EQ(record.page.pageWidth, c.width) << c.name;
    EXPECT_EQ(record.page.pageHeight, c.height) << c.name;
    EXPECT_EQ(record.page.landscape, c.orientation) << c.name;
  }
}

TEST(PageSettingsRecordTest, PrinterMarginsCountHeadersOnlyWhenPagesShowThem) {
  TPageSettingsRecord record{LetterPage()};
  record.page.leftMargin = 100;
  record.page.topMargin = kUndefined;  // mixed: never checked
  record.page.headerDistance = 100;
  // 360 twips is a quarter of an inch on each side, so the left margin and the header distance of
  // 100 are both too small.
  const TPrinterMargins least{360, 360, 360, 360};
  EXPECT_TRUE(record.OutsidePrintable(least, false));
  // The second argument says whether headers count. With false the left margin goes up to 360,
  // while the mixed top margin and the header distance stay as they were.
  record.RaiseToPrintable(least, false);
  EXPECT_EQ(record.page.leftMargin, 360);
  EXPECT_EQ(record.page.topMargin, kUndefined);
  EXPECT_EQ(record.page.headerDistance, 100);
  EXPECT_FALSE(record.OutsidePrintable(least, false));
  // The same record fails again once headers count, because its header distance is still 100.
  EXPECT_TRUE(record.OutsidePrintable(least, true));
  record.RaiseToPrintable(least, true);
  EXPECT_EQ(record.page.headerDistance, 360);
}

// ---- Page Settings: the dialog ----

class PageSettingsDialogTest : public qm::testing::TWithFreshProgramState, public ::testing::Test {};

TEST_F(PageSettingsDialogTest, PrinterQuestionYesRaisesNoClosesCancelStays) {
  // Yes raises the margin to the printer's 720 but leaves the dialog open to show it. No accepts
  // 100 and closes, and Cancel keeps 100 and stays open.
  struct TCase {
    TMsgResult answer;
    int result;
    std::int32_t left;
  } const cases[] = {{kResultYes, kModalNone, 720}, {kResultNo, kModalOK, 100},
                     {kResultCancel, kModalNone, 100}};
  // The query is program-wide, so the previous one is kept here and put back at the end of the
  // test.
  const TPrinterMarginsQuery before = SetPrinterMarginsQuery(
      [](const TPageParams&) { return std::optional<TPrinterMargins>({720, 720, 720, 720}); });
  for (const TCase& c : cases) {
    TScriptedUserInterfaceScope ui;
    // The answer has to be queued before OK is pressed, because the question comes up during that
    // press.
    ui->answers.push_back(c.answer);
    TPageParams page = LetterPage();
    page.leftMargin = 100;
    TPageFormatForm form(nullptr, page, TPageScopeLimit::kWholeDocument);
    // The form starts on the last tab, so that finding tab 0 current afterwards proves that the
    // dialog went to the margins itself.
    form.Tabs().setCurrentIndex(2);
    Press(form, TDlgButtonKind::kOK);
    EXPECT_EQ(form.ModalResult(), c.result) << c.answer;
    EXPECT_EQ(form.Page().leftMargin, c.left) << c.answer;
    EXPECT_EQ(form.Tabs().currentIndex(), 0) << "the margins are shown";
    ASSERT_EQ(ui->asked.size(), 1u);
    EXPECT_NE(ui->asked[0].text.find("outside the printable area"), std::string::npos);
  }
  SetPrinterMarginsQuery(before);
}

TEST_F(PageSettingsDialogTest, OutOfRangeValuesKeepTheDialogOpenAndBlankOnesPass) {
  // Without a printer query, just the range check can hold the dialog open, so one message means
  // one refused value.
  SetPrinterMarginsQuery({});
  // Values are in inches: a page width of 0.5 is too small and a top margin of 23 too large. A
  // blank box stands for a mixed value and must pass, or sections with different margins could not
  // be edited together.
  struct TCase {
    const char* box;
    const char* text;
    int result;
  } const cases[] = {{"WEdt", "0.5", kModalNone},
                     {"TMEdt", "23", kModalNone},
                     {"TMEdt", "", kModalOK},
                     {"TMEdt", "1.5", kModalOK}};
  for (const TCase& c : cases) {
    TScriptedUserInterfaceScope ui;
    TPageFormatForm form(nullptr, LetterPage(), TPageScopeLimit::kWholeDocument);
    Type(form, c.box, c.text);
    Press(form, TDlgButtonKind::kOK);
    EXPECT_EQ(form.ModalResult(), c.result) << c.box << " " << c.text;
    EXPECT_EQ(ui->asked.size(), c.result == kModalNone ? 1u : 0u) << c.box << " " << c.text;
  }
}

TEST_F(PageSettingsDialogTest, MirroringRenamesTheMarginsAndPasteKeepsMixedFields) {
  SetPrinterMarginsQuery({});
  TPageParams page = LetterPage();
  // These two fields are made mixed so that the paste below can show that "mixed" itself is
  // copied.
  page.topMargin = kUndefined;
  page.titlePage = kUndefined8;
  TPageFormatForm first(nullptr, page, TPageScopeLimit::kWholeDocument);
  auto& paste = Child<QPushButton>(first, "PasteBtn");
  // Paste stays off until something has been copied. This relies on the fresh program state of the
  // fixture, as the copy lives outside the form.
  EXPECT_FALSE(paste.isEnabled());
  Child<QCheckBox>(first, "MirrorBx").click();
  EXPECT_EQ(first.Page().mirrorMargins, 1);
  // The labels are gathered after the click on mirror margins. QLabel keeps the ampersand of a
  // shortcut in its text, so the expected strings carry it too.
  const auto labels = first.findChildren<QLabel*>();
  const auto shows = [&labels](const char* text) {
    return std::any_of(labels.begin(), labels.end(),
                       [text](QLabel* label) { return label->text() == QString::fromUtf8(text); });
  };
  EXPECT_TRUE(shows("I&nside:") && shows("&Outside:"));
  Child<QPushButton>(first, "CopyBtn").click();
  EXPECT_TRUE(paste.isEnabled());

  // A second form with plain Letter margins takes the paste, which shows that the copy does not
  // belong to the form it came from.
  TPageFormatForm second(nullptr, LetterPage(), TPageScopeLimit::kWholeDocument);
  Child<QPushButton>(second, "PasteBtn").click();
  // The mixed top margin replaces 1440 and is not skipped, so the box goes blank and the first
  // page box partly checked.
  EXPECT_EQ(second.Page().topMargin, kUndefined);
  EXPECT_EQ(Shows(second, "TMEdt"), "");
  EXPECT_EQ(Child<QCheckBox>(second, "FPBx").checkState(), Qt::PartiallyChecked);
  EXPECT_EQ(second.Page().mirrorMargins, 1);
}

// Three sections with top margins 1000, 2000 and 3000.
class TPageSetupWorld : public TRuleWorld {
 public:
  TPageSetupWorld() {
    InstallSectionDialogs();
    SetPrinterMarginsQuery({});
    SetDefaultPageSetup(doc.Sections.back()->pageSetup);
    // SectionEnd gives back the section it closes, which lets the margin be set on the spot. The
    // last section has no such end and is reached through Sections.back().
    SectionEnd(u"one").pageSetup.topMargin = 1000;
    SectionEnd(u"two").pageSetup.topMargin = 2000;
    P(u"three");
    doc.Sections.back()->pageSetup.topMargin = 3000;
    doc.UpdateSectionBounds();
  }
  std::vector<std::int32_t> Tops() {
    // The bounds are refreshed before SectionsByStart is read, since an edit or an undo may have
    // changed the sections since the last look. The list is in document order, so index 0 is the
    // section of "one".
    doc.UpdateSectionBounds();
    std::vector<std::int32_t> tops;
    for (TSection* section : doc.SectionsByStart) tops.push_back(section->pageSetup.topMargin);
    return tops;
  }
  std::vector<std::int32_t> Lefts() {
    doc.UpdateSectionBounds();
    std::vector<std::int32_t> lefts;
    for (TSection* section : doc.SectionsByStart) lefts.push_back(section->pageSetup.leftMargin);
    return lefts;
  }
};

TEST(PageSettingsCommandTest, MixedFieldsStayAndTheChangeIsOneStep) {
  TPageSetupWorld w;
  // The selection runs from the first paragraph into the second, so it touches two sections, with
  // top margins 1000 and 2000.
  w.Sel(0, 1, 1, 2);
  const std::string before = w.Dump();
  // This must be in place before EditPageSettings, which returns only after its dialog has closed.
  // Ran then tells whether a dialog came up at all.
  uitest::TOnModal act([](QWidget& modal) {
    EXPECT_EQ(Shows(modal, "TMEdt"), "") << "the top margins differ";
    Type(modal, "LMEdt", "2");
    Press(modal, TDlgButtonKind::kOK);
  });
  EditPageSettings(w.doc);
  ASSERT_TRUE(act.Ran());
  // The blank top box was not touched, so each section must keep its own value and not receive a
  // shared one.
  EXPECT_EQ(w.Tops(), (std::vector<std::int32_t>{1000, 2000, 3000}));
  // 2 inches are 2880 twips. Both selected sections get it in the same step.
  EXPECT_EQ(w.Lefts()[0], 2880);
  EXPECT_EQ(w.Lefts()[1], 2880);
  ASSERT_EQ(w.doc.UndoList.size(), 1u);
  w.doc.Undo();
  EXPECT_EQ(w.Dump(), before);
}

// Each scope turns its part landscape as one step that undo reverses.
TEST(PageSettingsCommandTest, EachScopeOfThreeSectionsIsOneStep) {
  // The positions give each scope a selection that offers it: "Selected text" takes the first two
  // letters of "two", and "Selected sections" reaches from the first section to the third. A bare
  // caret serves the rest.
  struct TCase {
    int scope;
    std::int32_t p0, o0, p1, o1;
  } const cases[] = {{kScopeWholeDocument, 0, 0, 0, 0},
                     {kScopeFromCaret, 1, 1, 1, 1},
                     {kScopeSelectedText, 1, 0, 1, 2},
                     {kScopeThisSection, 1, 1, 1, 1},
                     {kScopeSelectedSections, 0, 1, 2, 2}};
  for (const TCase& c : cases) {
    TPageSetupWorld w;
    w.Sel(c.p0, c.o0, c.p1, c.o1);
    const std::string before = w.Dump();
    uitest::TOnModal act([&c](QWidget& modal) {
      auto& apply = Child<QComboBox>(modal, "ApplyBx");
      // The row is found by its scope value, since the offered scopes and so the row numbers
      // depend on the selection. A result of -1 means that the scope is not offered here.
      const int index = apply.findData(c.scope);
      ASSERT_GE(index, 0) << "scope " << c.scope;
      Choose(apply, index);
      Child<QRadioButton>(modal, "LandBtn").click();
      Press(modal, TDlgButtonKind::kOK);
    });
    EditPageSettings(w.doc);
    ASSERT_TRUE(act.Ran()) << c.scope;
    // Guards the undo check: if the dialog changed nothing, the dump would match after the undo
    // without proving anything.
    EXPECT_NE(w.Dump(), before) << c.scope;
    ASSERT_EQ(w.doc.UndoList.size(), 1u) << c.scope;
    w.doc.Undo();
    EXPECT_EQ(w.Dump(), before) << c.scope;
  }
}

// ---- Columns ----

TEST(ColumnsRecordTest, CountsWidthsAndPatterns) {
  const TPageParams page = LetterPage();  // text width 9360
  TSectFormat two;
  two.columnCount = 2;
  two.separatorLine = 1;
  {
    TColumnsRecord r(two, page);
    r.SetCount(5);
    // The columns hold real widths even while they are equal, so the widths that follow from the
    // count can be compared with the extent.
    const std::int32_t width = r.Extent(0).width;
    for (int c = 0; c < 5; ++c) EXPECT_EQ(r.layout.columns[static_cast<std::size_t>(c)].width, width);
    // Equal widths are turned off first, so that the 1000 counts as the column's own. Going from
    // five columns to three must then keep it.
    r.SetEqual(0);
    r.layout.columns[0].width = 1000;
    r.SetCount(3);
    EXPECT_EQ(r.layout.columns[0].width, 1000) << "fewer columns keep theirs";
    r.SetCount(1);
    EXPECT_EQ(r.PatternOf(), 0);
    EXPECT_EQ(r.layout.separatorLine, 1) << "the line between stays";
  }
  {
    TColumnsRecord r(two, page);
    r.SetCount(5);
    r.SetWidth(0, 1500);
    // Five columns of 1500 take 7500 of 9360, and the remaining 1860 over four gaps gives 465.
    EXPECT_EQ(r.layout.gap, (9360 - 5 * 1500) / 4);
    r.SetWidth(0, 3000);
    // Five columns of 3000 need 15000, more than the page has. The gap would come out negative and
    // is held at 0.
    EXPECT_EQ(r.layout.gap, 0) << "never below 0";
  }
  {
    TColumnsRecord r(two, page);
    r.ChoosePattern(3);
    EXPECT_EQ(r.PatternOf(), 3);
    // A gap of 720 leaves 8640 for the columns: 2880 for the first and 5760 for the second, which
    // starts at 2880 + 720 = 3600.
    EXPECT_EQ(r.layout.columns[0].width, (9360 - 720) / 3);
    EXPECT_EQ(r.layout.columns[1].width, 2 * (9360 - 720) / 3);
    EXPECT_EQ(r.Extent(1).left, (9360 - 720) / 3 + 720);
  }
}

TEST(ColumnsRecordTest, IndividualWidthsAreFittedAndZeroWidthsDividedEqually) {
  const TPageParams page = LetterPage();
  // Widths 1000 and 3000 share the 9000 left after the spacing in the ratio one to three, giving
  // 2250 and 6750. An expectation of -1 marks the cases where the old widths are of no use and
  // equal ones must come out.
  struct TCase {
    const char* name;
    std::int32_t w0, w1, space;
    std::int32_t expect0, expect1;
  } const cases[] = {
      {"scaled", 1000, 3000, 360, (9360 - 360) / 4, 9360 - 360 - (9360 - 360) / 4},
      {"no widths", 0, 0, 360, -1, -1},
      {"spacing fills the width", 100, 100, 9360, -1, -1},
  };
  for (const TCase& c : cases) {
    TSectFormat format;
    format.columnCount = 2;
    format.equalColumns = 0;
    format.columns[0] = TColumn{0, c.w0, c.space, 0, 0};
    format.columns[1] = TColumn{0, c.w1, 0, 0, 0};
    const TSectFormat applied = TColumnsRecord(format, page).ForApplying();
    EXPECT_EQ(applied.breakType, 255) << c.name;
    const TColumn& first = applied.columns[0];
    const TColumn& second = applied.columns[1];
    // For the equal cases the exact width is left open. It must be above 0, the same in both
    // columns, and fill the 9360 together with the spacing that remains, even where the old
    // spacing took up the full width.
    if (c.expect0 >= 0) {
      EXPECT_EQ(first.width, c.expect0) << c.name;
      EXPECT_EQ(second.width, c.expect1) << c.name;
    } else {
      EXPECT_GT(first.width, 0) << c.name;
      EXPECT_EQ(first.width, second.width) << c.name;
      EXPECT_EQ(first.width * 2 + first.spaceAfter, 9360) << c.name;
    }
  }
}

TEST(ColumnsDialogTest, EightColumnsScrollAndMixedLayoutsHideTheRows) {
  TFreshProgramState fresh;
  TSectFormat format;
  format.columnCount = 8;
  format.equalColumns = 0;
  TColumnEditForm form(nullptr, format, LetterPage(), TPageScopeLimit::kThisSection);
  // The form has to be shown first, as isVisible is false for children of a hidden window.
  form.show();
  auto& scroll = Child<QScrollBar>(form, "ScrlBar");
  EXPECT_TRUE(scroll.isVisible());
  EXPECT_EQ(scroll.maximum(), 5);
  // An undefined count stands for sections with different columns. The count box is then blank and
  // the rows are hidden, until typing a count gives them something to show.
  format.columnCount = kUndefined;
  TColumnEditForm mixed(nullptr, format, LetterPage(), TPageScopeLimit::kThisSection);
  mixed.show();
  EXPECT_EQ(Shows(mixed, "ColCountEdt"), "");
  EXPECT_FALSE(Child<QWidget>(mixed, "Col1WidthEdt").isVisible());
  Type(mixed, "ColCountEdt", "2");
  EXPECT_TRUE(Child<QWidget>(mixed, "Col1WidthEdt").isVisible());
  // Two columns: the last has no spacing, and its box hides with its arrows.
  TSectFormat two;
  two.columnCount = 2;
  TColumnEditForm twoColumns(nullptr, two, LetterPage(), TPageScopeLimit::kThisSection);
  twoColumns.show();
  int edits = 0, arrows = 0;
  // Each visible value box should have its two arrow buttons. Arrows left behind by a hidden box
  // would break the ratio of two to one. The comparisons add 0 or 1 to the counts.
  for (QWidget* child : twoColumns.findChildren<QWidget*>()) {
    if (!child->isVisible()) continue;
    edits += dynamic_cast<TUpDownEdit*>(child) != nullptr;
    arrows += qobject_cast<QToolButton*>(child) != nullptr;
  }
  EXPECT_EQ(arrows, 2 * edits);
}

TEST(ColumnsDialogTest, TheLeftPatternIsOneStepWhereTheExtentSays) {
  TRuleWorld w;
  InstallSectionDialogs();
  SetDefaultPageSetup(w.doc.Sections.back()->pageSetup);
  w.Text({u"alpha", u"beta"});
  w.Caret(0, 0);
  const std::string before = w.Dump();
  uitest::TOnModal act([](QWidget& modal) {
    auto& form = dynamic_cast<TColumnEditForm&>(modal);
    // Calls the pattern's handler directly, then OK applies the layout to the document.
    form.Pattern(3).onClick();
    Press(modal, TDlgButtonKind::kOK);
  });
  ExecColumnsDialog(w.doc);
  ASSERT_TRUE(act.Ran());
  w.doc.UpdateSectionBounds();
  const TSection& section = *w.doc.SectionsByStart.front();
  TPageParams page = section.pageSetup;
  // The extent needs the text width, which is worked out on a copy. The default page is used here
  // and not Letter, so the expected start is a formula on that width.
  page.textWidth = page.pageWidth - page.leftMargin - page.rightMargin;
  EXPECT_EQ(section.format.columnCount, 2);
  EXPECT_EQ(section.format.equalColumns, 0);
  EXPECT_EQ(GetColumnExtent(section.format, page, 1).left,
            (page.textWidth - 720) / 3 + 720);
  ASSERT_EQ(w.doc.UndoList.size(), 1u);
  w.doc.Undo();
  EXPECT_EQ(w.Dump(), before);
}

// ---- Line numbers and page numbering ----

TEST(LineNumbersDialogTest, OffDisablesAutoIsZeroAndMixedStays) {
  TFreshProgramState fresh;
  {
    // A countBy of 0 means that numbering is off, and the other controls are disabled. Ticking the
    // box sets countBy to 1 and enables them.
    TLineNumForm form(TLineNumbering{0, 0, 1, 0});
    EXPECT_FALSE(Child<QWidget>(form, "StartEdt").isEnabled());
    EXPECT_FALSE(Child<QWidget>(form, "PageBtn").isEnabled());
    Child<QCheckBox>(form, "EnableChkBx").click();
    EXPECT_EQ(form.Numbering().countBy, 1);
    EXPECT_TRUE(Child<QWidget>(form, "StartEdt").isEnabled());
    // A distance of 0 is shown as the word "Auto". Half an inch typed in gives 720 twips, and the
    // word typed back, in small letters too, gives 0 again.
    EXPECT_EQ(Shows(form, "DistEdt"), "Auto");
    Type(form, "DistEdt", "0.5");
    EXPECT_EQ(form.Numbering().distance, 720);
    Type(form, "DistEdt", "auto");
    EXPECT_EQ(form.Numbering().distance, 0);
    Type(form, "ModEdt", "5");
    Child<QRadioButton>(form, "ContBtn").click();
    EXPECT_EQ(form.Numbering().countBy, 5);
    EXPECT_EQ(form.Numbering().restart, 2);
  }
  {
    // With mixed values in the record, OK without a change must give them back as undefined.
    // Numbers in their place would overwrite what the sections have of their own.
    TLineNumForm form(TLineNumbering{kUndefined, kUndefined, kUndefined, kUndefined8});
    EXPECT_EQ(Child<QCheckBox>(form, "EnableChkBx").checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(Shows(form, "StartEdt"), "");
    Press(form, TDlgButtonKind::kOK);
    EXPECT_EQ(form.ModalResult(), kModalOK);
    EXPECT_EQ(form.Numbering().countBy, kUndefined);
    EXPECT_EQ(form.Numbering().restart, kUndefined8);
  }
}

TEST(PageNumberFormatDialogTest, ContinuingShowsBlankAndTypingRestarts) {
  TFreshProgramState fresh;
  // kContinuePageNumbers in the start field means no start of its own, so the box is blank and
  // "continue" is chosen.
  TPgnFmtForm form(TPageNumbering{0, kContinuePageNumbers});
  EXPECT_TRUE(Child<QRadioButton>(form, "ContBtn").isChecked());
  EXPECT_EQ(Shows(form, "InitNumUpDnEdt"), "");
  Type(form, "InitNumUpDnEdt", "5");
  // Typing a number is enough to switch to "restart"; the user need not press that button first.
  EXPECT_TRUE(Child<QRadioButton>(form, "RestartBtn").isChecked());
  EXPECT_EQ(form.Numbering().start, 5);
  Choose(form, "CmbBx", kNumberKindLowerRoman);
  EXPECT_EQ(form.Numbering().format, kNumberKindLowerRoman);
  EXPECT_EQ(Shows(form, "CmbBx"), "i, ii, iii, iv, v, vi, vii, ...");
}

TEST(PageNumbersDialogTest, AFreshRunOffersFooterRightAndTheFirstPage) {
  TFreshProgramState fresh;
  TPageNumForm form(TPageNumberSettings{}, nullptr);
  EXPECT_EQ(Shows(form, "PosCmbBx"), "Bottom of page (Footer)");
  EXPECT_EQ(Shows(form, "AlignCmbBx"), "Right");
  EXPECT_TRUE(Child<QCheckBox>(form, "FirstPageChkBx").isChecked());
  // Row 1 of the list is stored as alignment 1. The default "Right" is 2, as the next test relies
  // on.
  Choose(form, "AlignCmbBx", 1);
  EXPECT_EQ(form.Settings().alignment, 1);
}

TEST(PageNumbersDialogTest, TheWindowedServiceAsksThroughTheInstalledDialog) {
  TFreshProgramState fresh;
  InstallSectionDialogs();
  // The service has no dialog of its own to name here; the one it opens comes from
  // InstallSectionDialogs, which must therefore run first.
  TQtUserInterface service;
  for (const bool ok : {true, false}) {
    TPageNumberSettings settings;
    uitest::TOnModal act([ok](QWidget& modal) {
      Choose(modal, "AlignCmbBx", 1);
      Press(modal, ok ? TDlgButtonKind::kOK : TDlgButtonKind::kCancel);
    });
    EXPECT_EQ(service.ExecPageNumbersDialog(settings), ok);
    ASSERT_TRUE(act.Ran());
    // The alignment is changed in the dialog in both rounds. After Cancel the caller's settings
    // must still hold the default 2, so the dialog may not write to them before OK.
    EXPECT_EQ(settings.alignment, ok ? 1 : 2);
  }
}

// ---- Notes ----

class TNotesWorld : public TRuleWorld {
 public:
  TNotesWorld() {
    InstallSectionDialogs();
    // The note kind is a program option that would otherwise decide how the dialog opens. Setting
    // it to footnotes gives the tests the same start.
    GetConfigMan().Options().general.noteKindEndnote = false;
  }
};

TEST(NotesDialogTest, NumberingListFollowsTheKindAndTheStartItsStyle) {
  TNotesWorld w;
  w.Text({u"alpha"});
  TNotesRecord record;
  // Restarting on each page is a choice for footnotes, and the endnote list does not have it. Such
  // a record must show no item, and not another choice that looks like the stored one.
  record.options.endnotes.restart = kNotesRestartEachPage;
  TFootnoteForm form(w.doc, record, TNoteDialogMode::kFull);
  auto& numbering = Child<QComboBox>(form, "NumberingCmbBx");
  EXPECT_EQ(numbering.count(), 3);
  Child<QRadioButton>(form, "EndRadBtn").click();
  EXPECT_EQ(numbering.count(), 2);
  EXPECT_EQ(numbering.currentIndex(), -1) << "an endnote restart each page shows no item";
  EXPECT_FALSE(Child<QWidget>(form, "FootLocatCmbBx").isEnabled());
  Choose(form, "NumFmtCmbBx", 2);  // lower roman
  EXPECT_EQ(form.Record().options.endnotes.numberingStyle, kNumberingLowerRoman);
  // The start number is shown in the chosen style, so 1 reads "i".
  EXPECT_EQ(Shows(form, "StartAtUpDnEdt"), "i");
  // 0 is no valid start. Apply has to put up one message and leave the dialog open.
  Type(form, "StartAtUpDnEdt", "0");
  TScriptedUserInterfaceScope ui;
  Press(form, TDlgButtonKind::kApply);
  EXPECT_EQ(form.ModalResult(), kModalNone);
  EXPECT_EQ(ui->asked.size(), 1u);
}

// A footnote with a symbol mark after changed options: one undo takes both.
TEST(NotesDialogTest, InsertAfterChangedOptionsIsOneUndoAndKeepsTheSymbolFont) {
  TNotesWorld w;
  w.Text({u"alpha beta"});
  w.Caret(0, 5);
  // Replaces the symbol picker with one that answers at once with a font and a character. It is
  // program-wide, so the end of the test takes it out again.
  SetSymbolDialog([](std::u16string& font, char16_t, std::u16string_view, TSymbolPickMode) {
    font = u"Wingdings";
    return char16_t{0xF04A};
  });
  const std::string before = w.Dump();
  uitest::TOnModal act([](QWidget& modal) {
    Choose(modal, "NumFmtCmbBx", 4);  // lower letter
    Child<QPushButton>(modal, "SymbBtn").click();
    EXPECT_EQ(Shows(modal, "CustomMarkEdt"), QString(QChar(0xF04A)).toStdString());
    Press(modal, TDlgButtonKind::kOK);
  });
  // False asks for the full dialog, which inserts a note; the options test below passes true.
  RunNotesDialog(w.doc, false);
  ASSERT_TRUE(act.Ran());
  w.doc.UpdateSectionBounds();
  EXPECT_EQ(w.doc.SectionsByStart.front()->footnoteOptions.numberingStyle, kNumberingLowerLetter);
  const std::vector<TField*> notes = CollectNotes(w.doc, kStoryFootnotes);
  ASSERT_EQ(notes.size(), 1u);
  // The collected field is the note in the footnote story, and linked leads to its reference in
  // the body, where the mark's font has to be.
  const TField& reference = *notes.front()->linked;
  const TFlagScope raw(w.doc, kFlagRawFormats);
  // The mark comes right after the start of the reference, hence the offset of one. The font is
  // compared by its reference number, which FindOrAddFont gives for the name.
  EXPECT_EQ(ParCharFormatAt(w.doc, reference.start.paragraph, reference.start.offset + 1)[kCharFont],
            static_cast<std::int32_t>(FindOrAddFont(u"Wingdings").ref));
  // The options and the note are separate entries in the list, yet the single Undo below must take
  // back both. The count of entries is therefore not the number of undos the user needs.
  EXPECT_GE(w.doc.UndoList.size(), 2u);
  w.doc.Undo();
  EXPECT_EQ(w.Dump(), before);
  SetSymbolDialog({});
}

TEST(NotesDialogTest, OptionsOnlyAppliesWithoutANoteAndCancelChangesNothing) {
  TNotesWorld w;
  w.Text({u"alpha"});
  const std::string before = w.Dump();
  // Cancel comes first on the same document, so the 0 steps after it and the 1 step after Apply
  // can both be read from one undo list.
  for (const bool apply : {false, true}) {
    uitest::TOnModal act([apply](QWidget& modal) {
      EXPECT_FALSE(Child<QWidget>(modal, "CustomMarkEdt").isVisible());
      // Row 2 is the restart on each page, as the check on the section's options below confirms.
      Choose(modal, "NumberingCmbBx", 2);  // restart each page
      Press(modal, apply ? TDlgButtonKind::kApply : TDlgButtonKind::kCancel);
    });
    RunNotesDialog(w.doc, true);
    ASSERT_TRUE(act.Ran());
    EXPECT_TRUE(CollectNotes(w.doc, kStoryFootnotes).empty());
    EXPECT_EQ(w.doc.UndoList.size(), apply ? 1u : 0u);
  }
  w.doc.UpdateSectionBounds();
  EXPECT_EQ(w.doc.SectionsByStart.front()->footnoteOptions.restart, kNotesRestartEachPage);
  w.doc.Undo();
  EXPECT_EQ(w.Dump(), before);
}

TEST(ConvertNotesDialogTest, ChoicesFollowTheNotesAndEachConversionIsOneStep) {
  // A document with just one kind of note offers just the conversion away from it, already chosen.
  // With both kinds, the three choices are open and the first is checked.
  struct TCase {
    bool footnote, endnote;
    std::array<bool, 3> enabled;
    int checked;
    std::size_t footnotesAfter, endnotesAfter;
  } const cases[] = {{false, true, {false, true, false}, 1, 1, 0},
                     {true, false, {true, false, false}, 0, 0, 1},
                     {true, true, {true, true, true}, 0, 1, 1}};
  for (const TCase& c : cases) {
    TNotesWorld w;
    std::u16string text = u"alpha ";
    if (c.footnote) text += TRuleWorld::RefMarks(w.Note(u"foot"));
    if (c.endnote) text += TRuleWorld::RefMarks(w.Note(u"end", true));
    w.Text({text});
    const std::string before = w.Dump();
    // The order matches the enabled array and the checked index of the table.
    const char* names[] = {"F2ERadBtn", "E2FRadBtn", "SwapRadBtn"};
    uitest::TOnModal act([&](QWidget& modal) {
      for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(Child<QRadioButton>(modal, names[k]).isEnabled(), c.enabled[k]) << names[k];
      }
      EXPECT_TRUE(Child<QRadioButton>(modal, names[c.checked]).isChecked());
      if (c.footnote && c.endnote) Child<QRadioButton>(modal, "SwapRadBtn").click();
      Press(modal, TDlgButtonKind::kOK);
    });
    EXPECT_TRUE(ExecConvertNotesDialog(w.doc));
    ASSERT_TRUE(act.Ran());
    // The conversion moves notes between stories, so the places are brought up to date before the
    // notes are collected.
    RefreshObjectPlaces(w.doc);
    std::size_t footnotes = 0, endnotes = 0;
    // Counts notes that are in the footnote story and also have the footnote kind. A note moved
    // without a change of kind, or the reverse, would be missing from the sum.
    for (TField* note : CollectNotes(w.doc, kStoryFootnotes)) footnotes += note->noteKind == kFootnote;
    for (TField* note : CollectNotes(w.doc, kStoryEndnotes)) endnotes += note->noteKind == kEndnote;
    EXPECT_EQ(footnotes, c.footnotesAfter);
    EXPECT_EQ(endnotes, c.endnotesAfter);
    // After a swap of one footnote with one endnote the counts are 1 and 1 as before, so in that
    // case this comparison is what shows that something happened.
    EXPECT_NE(w.Dump(), before);
    ASSERT_EQ(w.doc.UndoList.size(), 1u);
    w.doc.Undo();
    EXPECT_EQ(w.Dump(), before);
  }
}

// Line numbers every fifth line through Page Settings; the numbering format
// of the section; each one step.
TEST(SectionNumberingTest, LineNumbersAndNumberingFormatAreEachOneStep) {
  TPageSetupWorld w;
  w.Caret(0, 0);
  const std::string before = w.Dump();
  uitest::TOnModal settings([](QWidget& modal) {
    // The caret is in the first of three sections, so the scope has to be widened for the check on
    // all of them to hold.
    Choose(modal, "ApplyBx", Child<QComboBox>(modal, "ApplyBx").findData(kScopeWholeDocument));
    uitest::TOnModal numbers([](QWidget& inner) {
      Child<QCheckBox>(inner, "EnableChkBx").click();
      Type(inner, "ModEdt", "5");
      Press(inner, TDlgButtonKind::kOK);
    });
    Child<QPushButton>(modal, "LineNumBtn").click();
    // Confirms that the inner dialog opened; otherwise OK would just close Page Settings and the
    // failure would show up later in the sections.
    EXPECT_TRUE(numbers.Ran());
    Press(modal, TDlgButtonKind::kOK);
  });
  EditPageSettings(w.doc);
  ASSERT_TRUE(settings.Ran());
  w.doc.UpdateSectionBounds();
  for (TSection* section : w.doc.SectionsByStart) {
    EXPECT_EQ(section->pageSetup.lineNumberCountBy, 5);
  }
  ASSERT_EQ(w.doc.UndoList.size(), 1u);
  w.doc.Undo();
  EXPECT_EQ(w.Dump(), before);

  uitest::TOnModal format([](QWidget& modal) {
    Choose(modal, "CmbBx", kNumberKindLowerRoman);
    Press(modal, TDlgButtonKind::kOK);
  });
  TPageNumbering numbering{kNumberKindDecimal, 0};
  // Calls the installed dialog through the hook that object commands use. It fills the numbering
  // passed in, so the result is read from there.
  ASSERT_TRUE(ObjectDialogs().pageNumberFormat(w.doc, numbering));
  EXPECT_EQ(numbering.format, kNumberKindLowerRoman);
}

// ---- Pictures ----

class SectionDialogsPicturesTest : public qm::testing::TWithFreshProgramState,
                                   public ::testing::Test {
 protected:
  static void Compare(QWidget& widget, const QString& name) {
    dialogtest::ExpectDialogPicture(widget, name);
  }
};

TEST_F(SectionDialogsPicturesTest, EachDialog) {
  TPageParams page = LetterPage();
  // Mirrored margins make the pictures show the "Inside" and "Outside" labels.
  page.mirrorMargins = 1;
  TPageFormatForm settings(nullptr, page, TPageScopeLimit::kWholeDocument);
  const char* tabs[] = {"page-settings-margins", "page-settings-format", "page-settings-layout"};
  // The names are listed in tab order, so a moved tab would be compared with the wrong picture.
  for (int tab = 0; tab < 3; ++tab) {
    settings.Tabs().setCurrentIndex(tab);
    Compare(settings, tabs[tab]);
  }
  TSectFormat eight;
  eight.columnCount = 8;
  eight.equalColumns = 0;
  // With equal columns off, each column needs a width of its own. They are worked out from the
  // page here, or the rows would have none to show.
  ExpandColumnWidths(eight, LetterPage());
  eight.separatorLine = 1;
  TColumnEditForm columns(nullptr, eight, LetterPage(), TPageScopeLimit::kThisSection);
  Compare(columns, "columns-eight");
  TRuleWorld w;
  w.Text({u"alpha"});
  const std::pair<TNoteDialogMode, const char*> modes[] = {
      {TNoteDialogMode::kFull, "notes-full"},
      {TNoteDialogMode::kOptionsOnly, "notes-options"},
      {TNoteDialogMode::kSection, "notes-section"}};
  for (const auto& [mode, name] : modes) {
    // A new form is made for each mode, since the mode is fixed when the form is built.
    TFootnoteForm notes(w.doc, TNotesRecord{}, mode);
    Compare(notes, name);
  }
  TLineNumForm lines(TLineNumbering{5, 0, 1, 1});
  Compare(lines, "line-numbers");
  TPageNumForm numbers(TPageNumberSettings{}, nullptr);
  Compare(numbers, "insert-page-numbers");
  TPgnFmtForm format(TPageNumbering{kNumberKindLowerRoman, 1});
  Compare(format, "page-numbering-format");
}

}  // namespace
}  // namespace qm::test
