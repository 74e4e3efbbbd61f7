// The Print command on a document read from a file, printed to a PDF file
// through a scripted print dialog: a selection prints alone from a hidden
// copy, with the status bar's progress, and leaves the document's zoom and
// view as they were; a cancelled dialog prints nothing; a file that cannot
// be written and a printer that does not exist are reported by name.
#include "ui/windows/PrintCommand.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/FontManager.h"
#include "core/text/Unicode.h"
#include "document/Document.h"
#include "formats/Open.h"
#include "layout/LineBreaking.h"
#include "layout/SelectionState.h"
#include "layout/ViewGeometry.h"
#include "output/print/PrintChoice.h"
#include "support/ExternalTools.h"
#include "support/HeadlessDocWindow.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempFiles.h"
#include "support/TestServices.h"

namespace qm {
namespace {

// Stands in for the user: it gives the same answer each time it is asked and keeps the last
// request, so that a test can see what the command offered. An empty choice means Cancel.
class TOneChoiceDialog final : public IPrintDialogs {
 public:
  explicit TOneChoiceDialog(std::optional<TPrintChoice> choice) : choice_(std::move(choice)) {}
  std::optional<TPrintChoice> AskPrintChoice(const TPrintDialogRequest& request) override {
    asked = request;
    return choice_;
  }
  bool ConfirmTwoSidedPass(const std::string&, std::int32_t, std::int32_t, TDuplexCode) override {
    return true;
  }
  // Stays empty until the dialog has been asked, which tells "never asked" from a request with
  // default values.
  std::optional<TPrintDialogRequest> asked;

 private:
  std::optional<TPrintChoice> choice_;
};

class PrintCommand : public testing::TWithTestServices, public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::HaveCommand("pdftotext"))
      SKIP_WITHOUT_TOOL() << "pdftotext is not installed; scripts/install-deps installs it";
    FontManager();
    InstallLineBreaker();
    const std::string source = (temp / "words.rtf").string();
    std::ofstream(source, std::ios::binary)
        << "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Serif;}}\\f0\\fs24"
           "\\pard Keep these words\\par\\pard Other text\\par}";
    TDocOpeningOptions options;
    options.fileName = Utf8ToUtf16(source);
    options.mode = kOpenComplete;
    ASSERT_TRUE(LoadFromFile(doc, options));
  }
  // The dialog is installed outside the fixture, so it is taken away here lest the next test meet
  // this one's answer.
  void TearDown() override { InstallPrintDialogs(nullptr); }

  // Installs a new dialog in place of the previous one. The reference is taken before the move,
  // which empties the pointer, and a reference from an earlier call should not be used after a new
  // one. The choice is copied in, so changing it later needs another Answer.
  TOneChoiceDialog& Answer(std::optional<TPrintChoice> choice) {
    auto dialog = std::make_unique<TOneChoiceDialog>(std::move(choice));
    TOneChoiceDialog& installed = *dialog;
    InstallPrintDialogs(std::move(dialog));
    return installed;
  }
  // The "-" makes pdftotext write to standard output, where each page ends with a form feed. A
  // failed command gives an empty string, which then fails the comparison with the expected words.
  std::string PdfText(const std::filesystem::path& pdf) {
    const auto text = testing::CommandOutput("pdftotext " + testing::ShellQuoted(pdf) + " -");
    return text ? *text : std::string();
  }

  const testing::TTempFolder temp;
  const testing::THeadlessWindows windows;
  testing::TScriptedUserInterfaceScope ui;
  // Declared last, so it is destroyed first, while the folder, the windows and the scripted
  // interface still exist.
  TDoc doc{true};
};

TEST_F(PrintCommand, ASelectionPrintsAloneAndTheViewStaysAsItWas) {
  // Characters 0 to 10 of the first paragraph are "Keep these"; the rest of that line and the
  // second paragraph must not reach the PDF.
  SelectRange(doc, {MakePos(0, 0), MakePos(0, 10)}, 0);
  // An unusual zoom, so that a print run that changed it and did not put it back would show.
  ViewOf(doc).Zoom = 150;
  TPrintChoice choice;
  choice.selectionOnly = true;
  choice.printer.outputFile = (temp / "selection.pdf").string();
  TOneChoiceDialog& dialog = Answer(choice);
  std::string caption;
  std::vector<std::int64_t> steps;
  ui->progressStart = [&](const std::string& text, std::int64_t) { caption = text; };
  ui->progressStep = [&](std::int64_t position) { steps.push_back(position); };

  EXPECT_TRUE(PrintDocument(doc));
  EXPECT_EQ(caption, "Printing...");
  // One printed page, so progress is reported once, with position 1.
  EXPECT_EQ(steps, std::vector<std::int64_t>{1});
  ASSERT_TRUE(dialog.asked);
  EXPECT_TRUE(dialog.asked->hasSelection);
  EXPECT_EQ(dialog.asked->pageCount, 1);
  EXPECT_EQ(PdfText(choice.printer.outputFile), "Keep these\n\n\f");
  EXPECT_EQ(ViewOf(doc).Zoom, 150);
  EXPECT_FALSE(PrintingInProgress());
}

TEST_F(PrintCommand, CancelPrintsNothingAndAnUnwritableFileIsReported) {
  Answer(std::nullopt);
  EXPECT_FALSE(PrintDocument(doc));
  EXPECT_FALSE(std::filesystem::exists(temp / "words.pdf"));
  // Cancelling is the user's own decision and brings up no message.
  EXPECT_TRUE(ui->asked.empty());

  TPrintChoice choice;
  // The folder "missing" is never made, so the file cannot be created.
  choice.printer.outputFile = (temp / "missing" / "words.pdf").string();
  Answer(choice);
  EXPECT_FALSE(PrintDocument(doc));
  ASSERT_EQ(ui->asked.size(), 1u);
  const std::string& shown = ui->asked.front().text;
  EXPECT_NE(shown.find("Cannot initialize printer."), std::string::npos) << shown;
  EXPECT_NE(shown.find(choice.printer.outputFile), std::string::npos) << shown;

  // A printer the system does not know starts no job and is named.
  choice.printer.printerName = "No Such Printer";
  Answer(choice);
  EXPECT_FALSE(PrintDocument(doc));
  ASSERT_EQ(ui->asked.size(), 2u);
  EXPECT_EQ(ui->asked.back().text, "Cannot initialize printer.\r\rNo Such Printer");
}

TEST_F(PrintCommand, PrintingStampsThePrintTimeThatHeadersAndTheTextShow) {
  // A selection is printed from a copy: the document keeps no print time.
  SelectRange(doc, {MakePos(0, 0), MakePos(0, 4)}, 0);
  TPrintChoice choice;
  choice.selectionOnly = true;
  choice.printer.outputFile = (temp / "part.pdf").string();
  Answer(choice);
  ASSERT_TRUE(PrintDocument(doc));
  // Zero stands for a document with no print time.
  EXPECT_EQ(doc.Props.Printed, 0);

  // The stored results, 1999 and 1998, are stale on purpose and differ from each other: the
  // current year in the PDF can only come from updating both fields, the one in the header and the
  // one in the text. The doubled backslash before @ is RTF's way of writing a single one.
  const std::string source = (temp / "dated.rtf").string();
  std::ofstream(source, std::ios::binary)
      << "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Serif;}}\\f0\\fs24"
         "{\\header\\pard Head {\\field{\\*\\fldinst PRINTDATE \\\\@ \"yyyy\"}{\\fldrslt 1999}}\\par}"
         "\\pard Body {\\field{\\*\\fldinst PRINTDATE \\\\@ \"yyyy\"}{\\fldrslt 1998}}\\par}";
  TDoc dated{true};
  TDocOpeningOptions options;
  options.fileName = Utf8ToUtf16(source);
  options.mode = kOpenComplete;
  ASSERT_TRUE(LoadFromFile(dated, options));
  // The choice is reused from the selection above, so it has to be switched back to the whole
  // document; only then is the time stamped on the document itself.
  choice.selectionOnly = false;
  choice.printer.outputFile = (temp / "dated.pdf").string();
  Answer(choice);
  ASSERT_TRUE(PrintDocument(dated));
  EXPECT_GT(dated.Props.Printed, 0);
  const std::time_t now = std::time(nullptr);
  // tm_year counts from 1900.
  const std::string year = std::to_string(std::localtime(&now)->tm_year + 1900);
  const std::string text = PdfText(choice.printer.outputFile);
  EXPECT_NE(text.find("Head " + year), std::string::npos) << text;
  EXPECT_NE(text.find("Body " + year), std::string::npos) << text;
}

}  // namespace
}  // namespace qm
