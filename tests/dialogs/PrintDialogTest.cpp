// The print dialog over fake printers: booklets switching the pages per
// sheet and two-sided printing and giving them back, Collate following the
// pages per sheet, a printer's two-sided settings asked before the dialog
// can close, the range box refusing bad ranges, what OK hands to printing
// and remembers; and the pictures of the dialog, the two-sided wizard and
// the prompts between the passes.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/DialogTemplateText.h"
#include "core/TextLocalization.h"
#include "core/settings/ConfigMan.h"
#include "dialogs/DialogDriving.h"
#include "dialogs/DialogPictures.h"
#include "dialogs/PageSettingsRecord.h"
#include "dialogs/PrintDialog.h"
#include "dialogs/TwoSidedDialogs.h"
#include "support/FakePrinters.h"
#include "support/FreshProgramState.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempFiles.h"

namespace qm::test {
namespace {

using dialogtest::Child;

// The sum of the print flags for collate, 1, and cut lines, 4. Two-sided is the 2 between them,
// left out here.
constexpr std::int32_t kFlagsCollateAndCutLines = 5;

// Page numbers count from 0 in the request: currentPage 2 is shown as page 3. The paper size is in
// twips.
TPrintDialogRequest TenPages() {
  TPrintDialogRequest request;
  request.pageCount = 10;
  request.currentPage = 2;
  request.hasSelection = true;
  request.pageWidth = 11906;  // A4
  request.pageHeight = 16838;
  return request;
}

// Each test starts from the same stored options, with two-sided settings known for Photo Inkjet
// and none for Office Laser, the default printer. Tests that pick printer 1 therefore avoid the
// two-sided wizard, and those that stay on the default one meet it.
class PrintDialogTest : public testing::TWithFreshProgramState, public ::testing::Test {
 protected:
  void SetUp() override {
    TMiscOptions& options = GetConfigMan().Options().misc;
    options.printFlags = kFlagsCollateAndCutLines;
    // A printer's name, the separator and its three settings as digits, so 013 is read as
    // TDuplexCode {0, 1, 3}.
    options.duplexInfo = "Photo Inkjet||013";
    options.bookletSize = 2147483647;
  }

  // A dialog whose side questions answer from the test.
  std::unique_ptr<TPrintDialog> Open(const TPrintDialogRequest& request = TenPages()) {
    // The side questions are replaced before a test can press anything, so no real window opens
    // and waits. The answers capture this, so the dialog must not outlive the fixture.
    auto dialog = std::make_unique<TPrintDialog>(request);
    dialog->Asks().duplexOptions = [this](const std::string& printer, TDuplexCode& code) {
      optionsAskedFor.push_back(printer);
      // The code comes in holding the settings the wizard would start from, so it is noted before
      // the answer overwrites it.
      optionsShown.push_back(code);
      // An empty optionsAnswer plays a cancelled wizard, which is what a test gets until it sets
      // one.
      if (!optionsAnswer) return false;
      code = *optionsAnswer;
      return true;
    };
    dialog->Asks().outputFile = [] { return std::optional<std::string>("/tmp/out.pdf"); };
    dialog->Asks().printerProperties = [](TPrinterSetup&) { return false; };
    return dialog;
  }

  // The index is the value stored with an entry, not its row. Booklets shorten the list and shift
  // the rows, so the row has to be looked up by value.
  static void ChoosePerSheet(TPrintDialog& dialog, int index) {
    auto& list = dialog.Control<QComboBox>(kPrintPerSheet);
    list.setCurrentIndex(list.findData(index));
  }

  testing::TFakePrintersScope printers_;
  testing::TScriptedUserInterfaceScope ui_;
  std::vector<std::string> optionsAskedFor;
  std::vector<TDuplexCode> optionsShown;
  std::optional<TDuplexCode> optionsAnswer;
};

// The booklet list lacks the values 0 and 3. A choice of one of these moves to 1, while 2, 4 and 5
// stay as they are. Switching booklets off must give back the original value in both situations,
// along with the two-sided state.
TEST_F(PrintDialogTest, BookletsTakeAnEvenGridAndTwoSidesAndGiveBackWhatWasChosenBefore) {
  const struct {
    int perSheetBefore;
    bool twoSidedBefore;
    int perSheetWithBooklets;
  } cases[] = {{0, false, 1}, {3, false, 1}, {2, true, 2}, {5, false, 5}, {4, true, 4}};
  for (const auto& c : cases) {
    auto dialog = Open();
    auto& twoSided = dialog->Control<QCheckBox>(kPrintTwoSided);
    auto& booklets = dialog->Control<QCheckBox>(kPrintBooklets);
    auto& perSheet = dialog->Control<QComboBox>(kPrintPerSheet);
    twoSided.setChecked(c.twoSidedBefore);
    // Both earlier choices have to be made before booklets is ticked, because that moment fixes
    // what is given back later.
    ChoosePerSheet(*dialog, c.perSheetBefore);

    booklets.setChecked(true);
    EXPECT_EQ(perSheet.count(), 4) << "no grid of 1 or 6 pages folds into a booklet";
    EXPECT_EQ(perSheet.currentData().toInt(), c.perSheetWithBooklets) << c.perSheetBefore;
    EXPECT_TRUE(twoSided.isChecked());
    EXPECT_FALSE(twoSided.isEnabled());
    EXPECT_TRUE(dialog->Control<QComboBox>(kPrintBookletSize).isEnabled());
    EXPECT_TRUE(dialog->Control<QCheckBox>(kPrintCutLines).isEnabled());
    EXPECT_EQ(dialog->Control<QLabel>(kPrintPerSheetLabel).text(), "Pages per s&heet side:");

    booklets.setChecked(false);
    EXPECT_EQ(perSheet.count(), 6);
    EXPECT_EQ(perSheet.currentData().toInt(), c.perSheetBefore);
    EXPECT_EQ(twoSided.isChecked(), c.twoSidedBefore);
    EXPECT_TRUE(twoSided.isEnabled());
    EXPECT_FALSE(dialog->Control<QCheckBox>(kPrintCutLines).isEnabled());
    // The label follows the two-sided state that came back, so it differs between the cases.
    EXPECT_EQ(dialog->Control<QLabel>(kPrintPerSheetLabel).text(),
              c.twoSidedBefore ? "Pages per s&heet side:" : "Pages per s&heet:");
  }
}

// Several pages per sheet tick and grey Collate by force. A single page greys it from the start,
// and that must still hold after the way back, so the last check compares with the page count
// rather than with true.
TEST_F(PrintDialogTest, CollateIsGreyedAndOnWithSeveralPagesPerSheetAndComesBackAfter) {
  const struct {
    int pageCount;
    bool collateBefore;
  } cases[] = {{10, false}, {10, true}, {1, false}};
  for (const auto& c : cases) {
    TPrintDialogRequest request = TenPages();
    request.pageCount = c.pageCount;
    auto dialog = Open(request);
    auto& collate = dialog->Control<QCheckBox>(kPrintCollate);
    EXPECT_EQ(collate.isEnabled(), c.pageCount > 1) << "one page has nothing to collate";
    collate.setChecked(c.collateBefore);
    ChoosePerSheet(*dialog, 2);
    EXPECT_TRUE(collate.isChecked());
    EXPECT_FALSE(collate.isEnabled());
    // A second change between two values that both force Collate. If the state were saved again
    // here, the forced tick would replace the user's choice, and the return to 0 would bring back
    // the wrong one.
    ChoosePerSheet(*dialog, 5);
    ChoosePerSheet(*dialog, 0);
    EXPECT_EQ(collate.isChecked(), c.collateBefore) << "the state before, not the forced one";
    EXPECT_EQ(collate.isEnabled(), c.pageCount > 1);
  }
}

// Four dialog rounds share the stored options: a cancelled wizard, an answered one, a printer
// already known, and an edit through the button. Each builds on the settings the one before left
// behind.
TEST_F(PrintDialogTest, APrintersTwoSidedSettingsAreAskedBeforeTheDialogCloses) {
  auto dialog = Open();
  dialog->Control<QCheckBox>(kPrintTwoSided).setChecked(true);
  dialog->PressOK();
  ASSERT_EQ(optionsAskedFor, std::vector<std::string>{"Office Laser"});
  ASSERT_EQ(ui_->asked.size(), 1u);
  EXPECT_NE(ui_->asked[0].text.find("not been defined for \"Office Laser\" yet"),
            std::string::npos);
  EXPECT_FALSE(dialog->Choice()) << "the wizard was cancelled: the dialog stays open";

  // The same dialog is used again; the cancelled attempt left it open with its choices intact.
  optionsAnswer = TDuplexCode{0, 0, 2};
  dialog->PressOK();
  ASSERT_TRUE(dialog->Choice());
  EXPECT_EQ(dialog->Choice()->duplex, (TDuplexCode{0, 0, 2}));
  // The new printer goes in front of the known ones, with its code {0, 0, 2} written as 002.
  EXPECT_EQ(GetConfigMan().Options().misc.duplexInfo, "Office Laser||002||Photo Inkjet||013");

  // Empties the notes of the first dialog, so what is checked below comes from the later ones
  // alone.
  optionsAskedFor.clear();
  optionsShown.clear();
  auto again = Open();
  again->Control<QComboBox>(kPrintPrinterList).setCurrentIndex(1);
  again->Control<QCheckBox>(kPrintTwoSided).setChecked(true);
  again->PressOK();
  EXPECT_TRUE(optionsAskedFor.empty()) << "a known printer is not asked again";
  ASSERT_TRUE(again->Choice());
  EXPECT_EQ(again->Choice()->duplex, (TDuplexCode{0, 1, 3}));
  EXPECT_EQ(again->Choice()->printer.printerName, "Photo Inkjet");

  auto edited = Open();
  edited->Control<QComboBox>(kPrintPrinterList).setCurrentIndex(1);
  optionsAnswer = TDuplexCode{1, 0, 0};
  edited->Control<QPushButton>(kPrintTwoSidedOptions).click();
  EXPECT_EQ(optionsShown, std::vector<TDuplexCode>{(TDuplexCode{0, 1, 3})})
      << "the wizard starts from the printer's settings";
  edited->PressOK();
  // The edited printer's entry is replaced, not added a second time, and moves to the front; the
  // code {1, 0, 0} becomes 100.
  EXPECT_EQ(GetConfigMan().Options().misc.duplexInfo, "Photo Inkjet||100||Office Laser||002");
}

// Ranges typed from 1 are handed over from 0, so 1-3 becomes {0, 2}. Overlapping ranges are
// neither merged nor sorted. With 10 pages and 2 envelope pages, 12 is the last number allowed and
// gives {11, 11}, while 13 is past the end. A reversed range and page 0 are refused.
TEST_F(PrintDialogTest, TheRangeBoxKeepsRangesAsTypedAndRefusesBadOnes) {
  const struct {
    const char* text;
    std::vector<TPageRange> ranges;  // empty: refused
  } cases[] = {
      {"1-3, 2-4", {{0, 2}, {1, 3}}},
      {"12", {{11, 11}}},  // the envelope pages after the ten may be named
      {"7-5", {}},
      {"0", {}},
      {"13", {}},
  };
  for (const auto& c : cases) {
    TPrintDialogRequest request = TenPages();
    request.envelopePageCount = 2;
    auto dialog = Open(request);
    auto& range = dialog->Control<QLineEdit>(kPrintRangeEdit);
    // Sent as key presses rather than set as text, because the check below is about what typing
    // does to the radio buttons.
    QTest::keyClicks(&range, c.text);
    EXPECT_TRUE(dialog->Control<QRadioButton>(kPrintPages).isChecked())
        << "typing a range chooses the Pages button";
    // The messages of earlier cases stay in the scripted interface, so they are cleared for the
    // counts below to mean this case alone.
    ui_->asked.clear();
    dialog->PressOK();
    if (c.ranges.empty()) {
      EXPECT_FALSE(dialog->Choice()) << c.text;
      ASSERT_EQ(ui_->asked.size(), 1u) << c.text;
      EXPECT_EQ(ui_->asked[0].text, "Page range is invalid.");
    } else {
      ASSERT_TRUE(dialog->Choice()) << c.text;
      EXPECT_EQ(dialog->Choice()->ranges, c.ranges) << c.text;
      EXPECT_TRUE(ui_->asked.empty());
    }
  }
}

// Sets nearly every control away from its default, then follows the values into the choice and the
// stored options. The refused attempt in the middle shows that a failed OK loses none of them.
TEST_F(PrintDialogTest, OKHandsOverTheChoiceAndRemembersTheOptions) {
  auto dialog = Open();
  EXPECT_EQ(dialog->Control<QRadioButton>(kPrintAllPages).text(), "&All pages (10)");
  EXPECT_EQ(dialog->Control<QRadioButton>(kPrintCurrentPage).text(), "Curr&ent page (3)");
  EXPECT_EQ(dialog->Control<QLabel>(kPrintWhere).text(), "Room 12");
  // Picking the second printer has to refresh its details too: the status read next belongs to
  // Photo Inkjet, while Room 12 above was the default printer's.
  dialog->Control<QComboBox>(kPrintPrinterList).setCurrentIndex(1);
  EXPECT_EQ(dialog->Control<QLabel>(kPrintStatus).text(), "Stopped");

  dialog->Control<QRadioButton>(kPrintCurrentPage).setChecked(true);
  dialog->Control<QComboBox>(kPrintWhich).setCurrentIndex(2);
  dialog->Control<QCheckBox>(kPrintReverse).setChecked(true);
  dialog->Control<QCheckBox>(kPrintCollate).setChecked(false);
  dialog->Control<QComboBox>(kPrintPaper).setCurrentIndex(2);
  dialog->Control<QComboBox>(kPrintBookletSize).setCurrentIndex(1);
  auto& copies = dialog->Control<QLineEdit>(kPrintCopies);
  copies.setText("0");
  dialog->PressOK();
  EXPECT_FALSE(dialog->Choice()) << "no copies is no print";
  ASSERT_EQ(ui_->asked.size(), 1u);
  EXPECT_EQ(ui_->asked[0].text, "The number must be between 1 and 9999.");

  // Only the number of copies is corrected before the second OK; the other settings are still
  // those made above.
  copies.setText("3");
  dialog->PressOK();
  ASSERT_TRUE(dialog->Choice());
  const TPrintChoice& choice = *dialog->Choice();
  EXPECT_EQ(choice.printer.printerName, "Photo Inkjet");
  // The current page, 2 counted from 0, becomes a range of one page.
  EXPECT_EQ(choice.ranges, (std::vector<TPageRange>{{2, 2}}));
  EXPECT_EQ(choice.which, TPrintWhich::kEven);
  EXPECT_TRUE(choice.reverse);
  EXPECT_EQ(choice.copies, 3);
  EXPECT_FALSE(choice.collate);
  EXPECT_FALSE(choice.twoSided);
  // Row 2 was chosen in the paper box, and the index handed over is one less.
  EXPECT_EQ(choice.actualPaperIndex, 1);
  EXPECT_EQ(choice.bookletSize, 8);
  const TMiscOptions& options = GetConfigMan().Options().misc;
  // 5 from the fixture less the 1 for collate.
  EXPECT_EQ(options.printFlags, 4) << "collate off, two-sided off, cut lines on";
  EXPECT_EQ(options.bookletSize, 8);
}

// What is stored is the user's own ticks: 1 for collate, 2 for two-sided and 4 for cut lines.
// Two-sided with several pages per sheet gives 2 + 4 = 6 although Collate was forced on. Booklets
// alone give 4 although they force two-sided printing.
TEST_F(PrintDialogTest, WhatBookletsAndSeveralPagesPerSheetForceIsNotRemembered) {
  const struct {
    bool collate, twoSided, booklets;
    int perSheet;
    std::int32_t flags;  // cut lines stay on
  } cases[] = {{false, false, true, 0, 4},  {true, false, true, 2, 5}, {false, true, false, 2, 6},
               {false, false, false, 3, 4}, {true, true, false, 0, 7}};
  // The default printer has no settings yet, so without an answer the first two-sided print would
  // keep its dialog open.
  optionsAnswer = TDuplexCode{0, 0, 1};
  for (const auto& c : cases) {
    auto dialog = Open();
    // Each new dialog starts from the flags the case before stored, so both ticks are set outright
    // instead of trusting the starting state.
    dialog->Control<QCheckBox>(kPrintCollate).setChecked(c.collate);
    dialog->Control<QCheckBox>(kPrintTwoSided).setChecked(c.twoSided);
    dialog->Control<QCheckBox>(kPrintBooklets).setChecked(c.booklets);
    ChoosePerSheet(*dialog, c.perSheet);
    dialog->PressOK();
    ASSERT_TRUE(dialog->Choice());
    EXPECT_EQ(dialog->Choice()->twoSided, c.twoSided || c.booklets) << "printed as forced";
    EXPECT_EQ(GetConfigMan().Options().misc.printFlags, c.flags)
        << c.collate << c.twoSided << c.booklets << c.perSheet;
  }
}

// Execute returns a finished choice without a button being pressed by the test. A preferred
// printer that is missing from the list, or not named at all, gives way to the default one, and
// everything else keeps its default: all ten pages, one copy.
TEST_F(PrintDialogTest, PrintingFromTheCommandLinePressesOKAtOnce) {
  const struct {
    const char* preferred;
    const char* printer;
  } cases[] = {{"Photo Inkjet", "Photo Inkjet"}, {"Gone Away", "Office Laser"}, {"", "Office Laser"}};
  for (const auto& c : cases) {
    TPrintDialogRequest request = TenPages();
    request.pressOkAtOnce = true;
    request.preferredPrinter = c.preferred;
    auto dialog = Open(request);
    const std::optional<TPrintChoice> choice = dialog->Execute();
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->printer.printerName, c.printer) << "a printer no longer there: the default";
    EXPECT_EQ(choice->ranges, (std::vector<TPageRange>{{0, 9}}));
    EXPECT_EQ(choice->copies, 1);
  }
}

TEST_F(PrintDialogTest, PrintingToAFileNeedsNoPrinterAndAsksForTheFile) {
  // Emptied before the dialog is opened, so it finds neither a printer nor a default name while
  // setting itself up.
  printers_->printers.clear();
  printers_->defaultName.clear();
  auto dialog = Open();
  auto& toFile = dialog->Control<QCheckBox>(kPrintToFile);
  EXPECT_TRUE(toFile.isChecked());
  EXPECT_FALSE(toFile.isEnabled()) << "a file is the only choice";
  EXPECT_FALSE(dialog->Control<QPushButton>(kPrintProperties).isEnabled());
  // Two-sided would normally bring up the wizard for an unknown printer; with only a file to print
  // to, OK must go through without it.
  dialog->Control<QCheckBox>(kPrintTwoSided).setChecked(true);
  dialog->PressOK();
  ASSERT_TRUE(dialog->Choice());
  EXPECT_EQ(dialog->Choice()->printer.printerName, "");
  EXPECT_EQ(dialog->Choice()->printer.outputFile, "/tmp/out.pdf");
  EXPECT_TRUE(optionsAskedFor.empty()) << "a file has no tray to ask about";

  auto cancelled = Open();
  // Replaces the path that Open put in with an empty answer, as if the file question had been
  // cancelled.
  cancelled->Asks().outputFile = [] { return std::optional<std::string>(); };
  cancelled->PressOK();
  EXPECT_FALSE(cancelled->Choice()) << "no file chosen, the dialog stays";
}

// The sizes are in twips, 1440 to the inch: 12240 by 20160 is 8.5 by 14 inches, and 12240 by 15840
// is 8.5 by 11. Answering No leaves the dialog open without a choice, and Ignore prints.
TEST_F(PrintDialogTest, AnUnusualPaperPrintedOnTwoSidesAsksWhatTheTrayHolds) {
  const struct {
    std::int32_t width, height;
    std::optional<TMsgResult> answer;  // none: not asked
    bool printed;
  } cases[] = {
      {12240, 20160, kResultNo, false},     // Legal
      {12240, 20160, kResultIgnore, true},
      {12240, 15840, std::nullopt, true},  // Letter
  };
  for (const auto& c : cases) {
    TPrintDialogRequest request = TenPages();
    request.pageWidth = c.width;
    request.pageHeight = c.height;
    auto dialog = Open(request);
    // This printer's two-sided settings are known, so the only message that can be counted below
    // is the one about the paper.
    dialog->Control<QComboBox>(kPrintPrinterList).setCurrentIndex(1);
    dialog->Control<QCheckBox>(kPrintTwoSided).setChecked(true);
    ui_->asked.clear();
    // An answer is queued only when a question is expected; an unused one would stay in the queue
    // for a later question.
    if (c.answer) ui_->answers.push_back(*c.answer);
    dialog->PressOK();
    ASSERT_EQ(ui_->asked.size(), c.answer ? 1u : 0u);
    if (c.answer) {
      EXPECT_EQ(ui_->asked[0].buttons, kBtnNo | kBtnIgnore);
    }
    EXPECT_EQ(dialog->Choice().has_value(), c.printed);
  }
}

TEST_F(PrintDialogTest, APacksTemplateMissingControlsGivesWayToTheBuiltInOne) {
  testing::TTempFolder folder;
  // A readable template with a caption and just two controls, far fewer than the dialog looks up.
  testing::WriteFileBytes(folder / "Lang/Test/Dialogs/_PRINTDLG.txt",
                          "\"Imprimer\", 220, 96\n"
                          "\"\", 56, 16, 150, 120, $50210103, 0, 1139, $85\n"
                          "\"OK\", 100, 70, 50, 14, $50010001, 0, 1039, $80\n");
  TLangPackOptions options;
  options.langFolder = folder / "Lang";
  LoadLangPack(options);
  // Makes sure the pack's template is really the one in force. Otherwise the title checked below
  // would also be right if the pack had never loaded.
  ASSERT_EQ(LoadDialogTemplate("PRINTDLG")->caption, "Imprimer");
  auto dialog = Open();
  // The pack is shared by the whole program, so it goes as soon as the dialog is built. The dialog
  // keeps the template it was made from.
  UnloadLangPack();
  EXPECT_EQ(dialog->Window().windowTitle(), "Print");
  EXPECT_EQ(dialog->Control<QComboBox>(kPrintPerSheet).count(), 6);
}

// The margins come from whichever printer is the default at the time of the call. Clearing the
// name is enough to get no margins at all, even with the printers still in the list.
TEST_F(PrintDialogTest, PageSettingsCheckMarginsAgainstTheDefaultPrinter) {
  TPageParams page{};
  page.pageWidth = 11906;
  page.pageHeight = 16838;
  page.landscape = 0;
  EXPECT_EQ(GetPrinterMinMargins(page), (TPrinterMargins{340, 340, 340, 340}));
  printers_->defaultName.clear();
  EXPECT_EQ(GetPrinterMinMargins(page), std::nullopt) << "no default printer, no check";
}

// ---- Pictures ----

class PrintDialogPicturesTest : public TDialogPicturesTest {
 protected:
  // This fixture doesn't derive from PrintDialogTest, so it sets the options that show in the
  // picture itself. The fake printers keep the names in it the same on any machine.
  void SetUp() override {
    TMiscOptions& options = GetConfigMan().Options().misc;
    options.printFlags = kFlagsCollateAndCutLines;
    options.bookletSize = 16;
  }
  testing::TFakePrintersScope printers_;
};

TEST_F(PrintDialogPicturesTest, ThePrintDialog) {
  TPrintDialog dialog(TenPages());
  // Ticked so that the picture shows the booklet controls enabled and the two-sided box forced on.
  dialog.Control<QCheckBox>(kPrintBooklets).setChecked(true);
  Compare(dialog.Window(), "print-dialog");
}

// The code decides which way Next leads from the main page. A leading 0 goes through the input
// page to the output page, and a leading 1 goes straight to the binding page, so nexts is the
// number of clicks up to the page wanted.
TEST_F(PrintDialogPicturesTest, TheTwoSidedWizardsPages) {
  const struct {
    TDuplexCode code;
    int nexts;
    const char* name;
  } pages[] = {{{0, 0, 1}, 0, "two-sided-wizard-main"},
               {{0, 0, 1}, 1, "two-sided-wizard-input"},
               {{0, 0, 2}, 2, "two-sided-wizard-output"},
               {{1, 1, 0}, 1, "two-sided-wizard-binding"}};
  for (const auto& page : pages) {
    TTwoSidedOptionsWizard wizard("Office Laser", page.code);
    for (int i = 0; i < page.nexts; ++i) Child<QPushButton>(wizard, "NextBtn").click();
    Compare(wizard, page.name);
  }
}

// The numbers are the sheets and the pass, counted from 0: pass 0 shows the prompt before the
// first side, pass 1 the one before the second.
TEST_F(PrintDialogPicturesTest, ThePromptsBeforeEachPass) {
  TTwoSidedPrompt first("Office Laser", 3, 0, {0, 0, 1});
  Compare(first, "two-sided-prompt-first");
  TTwoSidedPrompt second("Office Laser", 3, 1, {0, 0, 0});
  Compare(second, "two-sided-prompt-second");
}

// ---- The wizard's way through its pages ----

class TwoSidedWizardTest : public testing::TWithFreshProgramState, public ::testing::Test {};

// Walks both branches in one wizard. Without duplex there can be two more pages after the main
// one; with duplex there is one. The last page of a branch shows OK on the Next button.
TEST_F(TwoSidedWizardTest, NextAndBackWalkThePagesTheAnswersOpen) {
  TTwoSidedOptionsWizard wizard("Office Laser", {});
  auto& next = Child<QPushButton>(wizard, "NextBtn");
  auto& back = Child<QPushButton>(wizard, "BackBtn");
  EXPECT_FALSE(back.isEnabled());
  next.click();
  EXPECT_EQ(wizard.Page(), TTwoSidedOptionsWizard::kNonDuplexPage1);
  // This answer opens a further page, so the button has to offer Next here rather than OK.
  Child<QRadioButton>(wizard, "PrintsToTopRadBtn").click();
  EXPECT_EQ(next.text(), "&Next >");
  next.click();
  EXPECT_EQ(wizard.Page(), TTwoSidedOptionsWizard::kNonDuplexPage2);
  EXPECT_EQ(next.text(), "OK");
  back.click();
  EXPECT_EQ(wizard.Page(), TTwoSidedOptionsWizard::kNonDuplexPage1);
  // Back at the main page the branch can be chosen anew, and the pages already visited must not
  // hold the wizard to the old one.
  back.click();
  EXPECT_EQ(wizard.Page(), TTwoSidedOptionsWizard::kMainPage);

  Child<QRadioButton>(wizard, "DuplexRadBtn").click();
  next.click();
  EXPECT_EQ(wizard.Page(), TTwoSidedOptionsWizard::kDuplexPage);
  EXPECT_EQ(next.text(), "OK");
  Child<QRadioButton>(wizard, "TabletRadBtn").click();
  EXPECT_EQ(Child<QLabel>(wizard, "MainLbl").text().left(15), "Duplex printers");
  // On the last page the same button accepts the wizard instead of turning the page.
  next.click();
  EXPECT_EQ(wizard.result(), QDialog::Accepted);
  EXPECT_EQ(wizard.Code(), (TDuplexCode{1, 1, 1}));
}

// One sheet is named as such, several are counted and called a stack. The last value of the code
// picks the side to face up: 1 gives UP and 0 gives DOWN. Pass 1 has to show the second page of
// the stack of widgets, which holds this text.
TEST_F(TwoSidedWizardTest, ThePromptTellsOneSheetFromAStack) {
  const struct {
    int sheets;
    std::uint8_t output;
    const char* text;
  } cases[] = {
      {1, 1,
       "When printing of the first side is complete, please move the sheet of paper back into "
       "the input tray with the blank side facing UP, then click OK."},
      {4, 0,
       "When printing of the 4 page(s) is complete, please move the stack of printed pages back "
       "into the input tray with the blank side facing DOWN, then click OK."},
  };
  for (const auto& c : cases) {
    TTwoSidedPrompt prompt("Office Laser", c.sheets, 1, {0, 0, c.output});
    EXPECT_EQ(Child<QLabel>(prompt, "Step2Lbl").text().toStdString(), c.text);
    EXPECT_EQ(Child<QStackedWidget>(prompt, "PageCtrl").currentIndex(), 1);
  }
}

}  // namespace
}  // namespace qm::test
