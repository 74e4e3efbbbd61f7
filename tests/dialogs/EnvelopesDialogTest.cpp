// The Envelopes dialog: its three modes as pictures, the size list's
// "custom" entry, the checks before printing, the omitted return address,
// the offer to keep a new address, and an envelope printed to a PDF file
// with its addresses where the settings place them.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <string>

#include "core/FontManager.h"
#include "core/settings/ConfigMan.h"
#include "core/text/Unicode.h"
#include "dialogs/DialogPictures.h"
#include "dialogs/EnvelopesDialog.h"
#include "dialogs/PrintDialog.h"
#include "dialogs/PrintEnvelopesDialog.h"
#include "document/Document.h"
#include "editing/CommandDispatcher.h"
#include "editing/Envelopes.h"
#include "layout/LineBreaking.h"
#include "layout/SelectionState.h"
#include "layout/StoryRanges.h"
#include "program/Templates.h"
#include "resources/DocTemplates.h"
#include "support/ExternalTools.h"
#include "support/FakePrinters.h"
#include "support/FreshProgramState.h"
#include "support/PdfWords.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempFiles.h"
#include "ui/commands/EnvelopeCommands.h"
#include "ui/dialogs/ValueEdit.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;

// The reference reaches the live program settings, not a copy. Tests write through it before a
// form opens and read through it afterwards to see what the form stored.
TEnvelopeOptions& Options() { return GetConfigMan().Options().envelopes; }

// A letter with an envelope page at its end, the caret in the letter.
std::unique_ptr<TDoc> LetterWithEnvelope() {
  auto letter = std::make_unique<TDoc>(true);
  EXPECT_TRUE(LoadFromMemory(*letter, DocTemplateResource("NORMAL")));
  // The caret is set to the start both before and after the insertion, so a form opened on this
  // letter has to find the envelope from the document itself, not from where the caret stands.
  letter->Caret = MakePos(0, 0);
  const auto fonts = LoadEnvelopeStyles(Options());
  InsertEnvelopes(*letter, {u"Ann Smith\r\n1 Main Street"}, Options(), &fonts->Styles, false);
  letter->Caret = MakePos(0, 0);
  return letter;
}

// The program state comes from the first base, so it exists before the temporary folder, the
// printers and the scripted answers, and outlives them when the fixture is torn down.
class EnvelopesDialog : public testing::TWithFreshProgramState, public ::testing::Test {
 protected:
  void SetUp() override {
    InstallEditingWorkers();
    InstallLineBreaker();
    // Address books are looked up in this test's own empty folder, so the outcome does not depend
    // on books already on the machine. The slash is added because the temporary path is given
    // without one.
    Options().addressBookFolder = Utf8ToUtf16(books_.Path().string() + "/");
    Options().returnAddress = u"Bob Jones\r\n2 Side Street";
  }
  // The form with its print dialog answered by the test.
  std::unique_ptr<TEnvelopeForm> Open(TDoc* document = nullptr) {
    auto form = std::make_unique<TEnvelopeForm>(document);
    // The callback stands in for the print dialog. It counts each request and returns whatever
    // `printChoice` holds at that moment, so a test may set the choice after opening the form. It
    // captures the fixture, so the form must not outlive the test.
    form->Asks().printChoice = [this] {
      ++printDialogs;
      return printChoice;
    };
    return form;
  }
  // Writes raw bytes into the folder the settings name as the address book folder, so line ends
  // have to be spelled out as \r\n by the caller.
  void Book(const char* name, const char* bytes) {
    testing::WriteFileBytes(books_.Path() / name, bytes);
  }

  testing::TTempFolder books_;
  testing::TFakePrintersScope printers_;
  testing::TScriptedUserInterfaceScope ui_;
  int printDialogs = 0;
  // Empty means the user cancels the print dialog, which is the default for each test.
  std::optional<TPrintChoice> printChoice;
};

TEST_F(EnvelopesDialog, ATypedSizeAddsCustomAndAListedOneTakesItAway) {
  auto form = Open();
  QComboBox& sizes = form->SizeBox();
  ASSERT_EQ(sizes.count(), 22) << "the default envelope is a listed size";
  // A width that belongs to no listed size adds a 23rd entry and selects it. The settings count
  // 1440 units to the inch, so 5.00 in is stored as 7200.
  form->WidthEdit().setText("5.00 in");
  ASSERT_EQ(sizes.count(), 23);
  EXPECT_EQ(sizes.currentText(), "custom");
  EXPECT_EQ(Options().width, 7200);
  const int tenRow = sizes.findText("#10 Envelope, 4 1/8 x 9 1/2 in");
  ASSERT_GE(tenRow, 0);
  // Setting the index from code does not emit `activated`, which Qt sends only for a user's
  // choice, so the test emits it itself.
  sizes.setCurrentIndex(tenRow);
  Q_EMIT sizes.activated(tenRow);
  EXPECT_EQ(sizes.count(), 22);
  // The longer side is the width: 9 1/2 x 1440 = 13680, and 4 1/8 x 1440 = 5940.
  EXPECT_EQ(Options().width, 13680);
  EXPECT_EQ(Options().height, 5940);
  EXPECT_EQ(form->WidthEdit().GetMeasure(), 13680);
}

TEST_F(EnvelopesDialog, PrintAndAddRefuseMissingAddressesWithTheirMessages) {
  // Each row leaves out one thing: the typed delivery address, the selection in the multiple mode,
  // or the return address while Omit is unchecked. The other fields are filled where the mode uses
  // them, so just one message can be due.
  struct TCase {
    TEnvelopeForm::TMode mode;
    const char* delivery;
    const char* returnAddress;
    const char* message;
  } cases[] = {
      {TEnvelopeForm::TMode::kSingle, "", "Bob", "This value cannot be blank."},
      {TEnvelopeForm::TMode::kMultiple, "", "Bob",
       "No addresses are currently selected. Please select addresses and try again."},
      {TEnvelopeForm::TMode::kSingle, "Ann", "",
       "Please specify return address, or check the \"Omit\" box."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.message);
    auto form = Open();
    // The form has to be shown first, or the later check that a refusal leaves it open could not
    // hold.
    form->show();
    form->ModeButton(c.mode).setChecked(true);
    form->DeliveryMemo().setPlainText(c.delivery);
    form->ReturnMemo().setPlainText(c.returnAddress);
    for (const bool add : {false, true}) {
      // The list of questions accumulates, so it is emptied before each button to let the count of
      // one speak for that press alone.
      ui_->asked.clear();
      add ? form->PressAdd() : form->PressPrint();
      ASSERT_EQ(ui_->asked.size(), 1u);
      EXPECT_EQ(ui_->asked.back().text, c.message);
      EXPECT_TRUE(form->isVisible());
    }
  }
  // The addresses are checked before the print dialog is asked for, so none of the six refused
  // presses reaches it.
  EXPECT_EQ(printDialogs, 0);
}

TEST_F(EnvelopesDialog, OmitKeepsTheReturnTextUncheckedAndGreyed) {
  auto form = Open();
  form->show();
  form->DeliveryMemo().setPlainText("Ann");
  form->ReturnMemo().setPlainText("");
  // Checking the box makes the return text read-only and writes the flag to the settings at once,
  // before any button is pressed.
  form->OmitBox().setChecked(true);
  EXPECT_TRUE(form->ReturnMemo().isReadOnly());
  EXPECT_TRUE(EnvelopeFlagsOf(Options()).omitReturn);
  // The same empty return address that is refused without Omit now passes, and the request gets as
  // far as the print dialog.
  form->PressPrint();  // the print dialog is cancelled
  EXPECT_TRUE(ui_->asked.empty());
  EXPECT_EQ(printDialogs, 1);

  auto again = Open();
  again->ReturnMemo().setPlainText("Bob Jones");
  again->OmitBox().setChecked(true);
  again->PressPrint();
  // No print choice was given, so nothing was printed, yet the typed return address is in the
  // settings.
  EXPECT_EQ(Options().returnAddress, u"Bob Jones") << "an omitted return address is kept";
}

TEST_F(EnvelopesDialog, AnAddressABookHoldsInOtherCaseIsNotOffered) {
  // The entry is the line "Ann" followed by two address lines. The address offered next differs
  // from those two lines only in case, so it counts as already held and no question appears.
  Book("Friends.txt", "Ann\r\nAnn Smith\r\n1 Main Street\r\n");
  OfferToSaveNewAddress(u"ANN SMITH\r\n1 main street");
  EXPECT_TRUE(ui_->asked.empty());
  // The answer is queued before the call because the question is answered while the call runs.
  ui_->answers = {kResultNo};
  OfferToSaveNewAddress(u"Cid Brown\r\n3 Hill Road");
  ASSERT_EQ(ui_->asked.size(), 1u);
  // The address is passed with \r\n between its lines, but the question shows it with a single \r,
  // so that is what the search uses.
  EXPECT_NE(ui_->asked[0].text.find("Cid Brown\r3 Hill Road"), std::string::npos)
      << ui_->asked[0].text;
}

TEST_F(EnvelopesDialog, PrintSelectedIsOfferedOnlyForADocumentEndingInEnvelopes) {
  auto plain = std::make_unique<TDoc>(true);
  ASSERT_TRUE(LoadFromMemory(*plain, DocTemplateResource("NORMAL")));
  EXPECT_FALSE(Open(plain.get())->ModeButton(TEnvelopeForm::TMode::kPrintSelected).isEnabled());
  const auto letter = LetterWithEnvelope();
  auto form = Open(letter.get());
  // Nothing in the test picks this mode: the form chooses it on opening because the letter ends in
  // an envelope.
  EXPECT_TRUE(form->ModeButton(TEnvelopeForm::TMode::kPrintSelected).isChecked());
  // The form is not shown here, so plain `isVisible` would be false in any case. `isVisibleTo`
  // tells whether the button would appear once the form does.
  EXPECT_FALSE(form->AddButton().isVisibleTo(form.get()));
}

// After printing, the envelopes attached to the document are selected for
// the Envelopes command, which then prints those pages.
TEST_F(EnvelopesDialog, TheAttachedEnvelopesAreSelectedWholeForPrinting) {
  auto plain = std::make_unique<TDoc>(true);
  ASSERT_TRUE(LoadFromMemory(*plain, DocTemplateResource("NORMAL")));
  EXPECT_FALSE(SelectAttachedEnvelopes(*plain));

  auto letter = std::make_unique<TDoc>(true);
  ASSERT_TRUE(LoadFromMemory(*letter, DocTemplateResource("NORMAL")));
  const auto fonts = LoadEnvelopeStyles(Options());
  InsertEnvelopes(*letter, {u"Ann Smith\r\n1 Main Street", u"Cy Brown\r\n3 Hill Road"}, Options(),
                  &fonts->Styles, false);
  // With the caret back in the letter, the selection checked below can come only from
  // `SelectAttachedEnvelopes`.
  letter->Caret = MakePos(0, 0);
  ASSERT_EQ(EnvelopePageCount(*letter), 2);
  ASSERT_TRUE(SelectAttachedEnvelopes(*letter));
  // Page numbers start at 0: the letter is page 0 and the two envelopes are pages 1 and 2.
  EXPECT_EQ(SelectedEnvelopePages(*letter), (std::vector<std::int32_t>{1, 2}));
  EXPECT_TRUE(OffersEnvelopePrinting(*letter));
  MoveCaretToMainTextEnd(*letter);
  EXPECT_FALSE(HasSelection(*letter));
}

// The default envelope printed to a file: one 6 1/2 x 3 5/8 in page, the
// return address at 10 % of the width above the delivery address at 40 %.
TEST_F(EnvelopesDialog, AnEnvelopePrintedToAFileIsOnePageWithTheAddressesInPlace) {
  for (const char* tool : {"pdfinfo", "pdftotext"}) {
    if (!testing::HaveCommand(tool))
      SKIP_WITHOUT_TOOL() << tool << " is not installed; scripts/install-deps installs it";
  }
  FontManager();
  testing::TTempFolder folder;
  const fs::path pdf = folder.Path() / "envelope.pdf";
  // A present choice means the print dialog was accepted, and the output file sends the envelope
  // to a PDF instead of a printer.
  printChoice = TPrintChoice{};
  printChoice->printer.outputFile = pdf.string();
  auto form = Open();
  // Each name is one unbroken word because the lookup below compares single words of the PDF.
  form->DeliveryMemo().setPlainText("Deliveryname\nMain Street");
  form->ReturnMemo().setPlainText("Returnname\nSide Street");
  ui_->answers = {kResultNo};  // the offer to keep the new address
  form->PressPrint();
  ASSERT_TRUE(fs::exists(pdf));
  const auto info = testing::CommandOutput("pdfinfo " + testing::ShellQuoted(pdf));
  ASSERT_TRUE(info);
  EXPECT_TRUE(std::regex_search(*info, std::regex(R"(Pages:\s+1\n)"))) << *info;
  // A PDF point is 1/72 in, so 6 1/2 x 72 = 468 and 3 5/8 x 72 = 261.
  EXPECT_TRUE(std::regex_search(*info, std::regex(R"(Page size:\s+468 x 261 pts)"))) << *info;
  const std::vector<testing::TPdfPage> pages = testing::PdfPages(pdf);
  ASSERT_EQ(pages.size(), 1u);
  const auto word = [&](const std::string& text) {
    for (const testing::TPdfWord& found : pages[0].words) {
      if (found.text == text) return found;
    }
    // A fatal assertion cannot be used in a lambda that returns a value, so an absent word is
    // recorded as a failure and an empty one is returned.
    ADD_FAILURE() << text << " is not on the page";
    return testing::TPdfWord{};
  };
  const testing::TPdfWord delivery = word("Deliveryname");
  const testing::TPdfWord returned = word("Returnname");
  // 40 % of 468 is 187.2 points and 10 % is 46.8; two points either way are allowed.
  EXPECT_NEAR(delivery.xMin, 468 * 0.4, 2.0);
  EXPECT_NEAR(returned.xMin, 468 * 0.1, 2.0);
  // Vertical positions count down from the top of the page, so the smaller value is the higher
  // word.
  EXPECT_LT(returned.yMin, delivery.yMin);
  ASSERT_EQ(ui_->asked.size(), 1u) << "the new address is offered for a book";
}

// OK refuses copies out of range and keeps the dialog open; a printer
// chosen once is offered first the next time, until forgotten.
TEST_F(EnvelopesDialog, ThePrintDialogChecksTheCopiesAndOffersTheLastPrinterAgain) {
  // A printer remembered from earlier would be offered first, so it is forgotten before the first
  // dialog opens. The same call at the end leaves none behind.
  ForgetEnvelopePrinter();
  {
    TPrintEnvelopesDialog dialog;
    auto& printers = dialog.Control<QComboBox>(kPrintPrinterList);
    EXPECT_EQ(printers.currentText(), "Office Laser");
    EXPECT_EQ(dialog.Control<QLabel>(kPrintWhere).text(), "Room 12");
    printers.setCurrentIndex(printers.findText("Photo Inkjet"));
    // The status text follows the change of index alone; no `activated` signal is sent here.
    EXPECT_EQ(dialog.Control<QLabel>(kPrintStatus).text(), "Stopped");
    dialog.Control<QLineEdit>(kPrintCopies).setText("0");
    dialog.PressOK();
    // A refused OK leaves the choice empty, and the same dialog then accepts the corrected number.
    EXPECT_FALSE(dialog.Choice().has_value());
    ASSERT_EQ(ui_->asked.size(), 1u);
    EXPECT_EQ(ui_->asked[0].text, "The number must be between 1 and 9999.");
    dialog.Control<QLineEdit>(kPrintCopies).setText("3");
    dialog.Control<QCheckBox>(kPrintCollate).setChecked(false);
    dialog.PressOK();
    ASSERT_TRUE(dialog.Choice().has_value());
    EXPECT_EQ(dialog.Choice()->printer.printerName, "Photo Inkjet");
    EXPECT_EQ(dialog.Choice()->copies, 3);
    EXPECT_FALSE(dialog.Choice()->collate);
  }
  TPrintEnvelopesDialog again;
  EXPECT_EQ(again.Control<QComboBox>(kPrintPrinterList).currentText(), "Photo Inkjet");
  ForgetEnvelopePrinter();
}

// This fixture does not derive from `EnvelopesDialog`, so the test repeats the installs and
// settings that the other fixture makes in `SetUp`.
class EnvelopesDialogPictures : public TDialogPicturesTest {
 protected:
  testing::TTempFolder books_;
  testing::TFakePrintersScope printers_;
};

TEST_F(EnvelopesDialogPictures, TheThreeModes) {
  InstallEditingWorkers();
  InstallLineBreaker();
  Options().addressBookFolder = Utf8ToUtf16(books_.Path().string() + "/");
  Options().returnAddress = u"Bob Jones\r\n2 Side Street\r\nSpringfield";
  TEnvelopeForm single(nullptr);
  single.DeliveryMemo().setPlainText("Ann Smith\n1 Main Street\nSpringfield");
  Compare(single, QStringLiteral("envelopes-single"));
  TEnvelopeForm multiple(nullptr);
  multiple.ModeButton(TEnvelopeForm::TMode::kMultiple).setChecked(true);
  // Each pair is the name shown for an entry and its address text; setting them directly spares
  // the test an address book file.
  multiple.SetChosen({{u"Ann", u"Ann Smith"}, {u"Cid", u"Cid Brown"}, {u"Eve", u"Eve White"}});
  Compare(multiple, QStringLiteral("envelopes-multiple"));
  const auto letter = LetterWithEnvelope();
  // No mode is set, because a letter ending in an envelope opens the form in the mode this picture
  // needs.
  TEnvelopeForm printSelected(letter.get());
  Compare(printSelected, QStringLiteral("envelopes-print-selected"));
}

}  // namespace
}  // namespace qm::test
